; What does the registry say about the editor? The line format has no jump:
; a script branches by handing an answer to the lines that depend on it. Here
; HASEDITOR (True or False) decides what the suite's SystemEditor line writes
; into the agent's settings; EDITREG holds the version with its value type.
OLE_OA1, BatchEditor, GetRegistryInfo, 1.00.00, 71, -HASEDITOR, HKEY_LOCAL_MACHINE\SOFTWARE\Palimar Samples\Editor, , Exists
OLE_OA1, BatchEditor, GetRegistryInfo, 1.00.00, 75, -EDITREG, HKEY_LOCAL_MACHINE\SOFTWARE\Palimar Samples\Editor, Version, Value
OLE_OA1, BatchEditor, GetRegistryInfo, 1.00.00, 77, -LICENCES, HKEY_LOCAL_MACHINE\SOFTWARE\Palimar Samples\Editor, Licences, Value
OLE_OA1, SystemEditor, INI_ReplaceLine, 1.00.00, 54, -C:\WINDOWS\PLAGENT.INI, [Editor], Upgrade=%[HASEDITOR]
