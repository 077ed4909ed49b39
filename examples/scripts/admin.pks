; Written at the administrator's console (examples/machine/console): paths on
; its drives, given by variables or written inside MapFromLetter$(...), become
; network paths that each workstation maps back to a drive of its own.
; 'palimar script translate' makes the distributable script; the length fields
; stay empty here and are filled in by the translation.
OLE_OA1, BatchEditor, DiscoveryVariable, 1.00.00, , -PromptAdministrator, INSTDIR, Install the editor where?, Directory
OLE_OA1, BatchEditor, GetFileInfo, 1.00.00, , -SETUPINI, MapFromLetter$(S:\PACKAGES\EDITOR)\SETUP.INI, Exists
OLE_OA1, BatchEditor, IsDiskSpace, 1.00.00, , -ROOM, %[TARGET], 2048
OLE_OA1, BatchEditor, VerifyFileDateTime, 1.00.00, , -%[SOURCE]\EDITOR.EXE, 946684800
OLE_OA1, BatchEditor, FindDirectory, 1.00.00, , -EDITDIR, EDITOR.EXE
OLE_OA1, BatchEditor, GetFileInfo, 1.00.00, , -EDITVER, %[EDITDIR]\EDITOR.INI, INI_Value, Settings, Version
OLE_OA1, FileService, CopyFile, 1.00.00, , -%[SOURCE]\EDITOR.EXE, %[EDITDIR]\EDITOR.EXE
