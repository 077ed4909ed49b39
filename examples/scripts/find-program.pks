; Where is the editor installed, and which version does its INI file name?
; FindDirectory searches the fixed drives for the program; the answer feeds
; the INI_Value question on the file beside it.
OLE_OA1, BatchEditor, FindDirectory, 1.00.00, 19, -EDITDIR, EDITOR.EXE
OLE_OA1, BatchEditor, GetFileInfo, 1.00.00, 60, -EDITVER, %[EDITDIR]\EDITOR.INI, INI_Value, Settings, Version
OLE_OA1, BatchEditor, GetFileInfo, 1.00.00, 37, -HASINI, %[EDITDIR]\EDITOR.INI, Exists
