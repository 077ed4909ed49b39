; Is there room for the editor? Each IsDiskSpace line answers True or False
; under its variable; BIGROOM asks for four terabytes, more than any test disk
; holds. MinimumDiskSpace stops the package when the target drive has less
; than a megabyte free. TARGET comes from the host (examples/machine/*/host.vars).
OLE_OA1, BatchEditor, IsDiskSpace, 1.00.00, 16, -SYSROOM, C:, 512
OLE_OA1, BatchEditor, IsDiskSpace, 1.00.00, 29, -ROOM, %[TARGET], 2048; C:, 64
OLE_OA1, BatchEditor, IsDiskSpace, 1.00.00, 30, -BIGROOM, %[TARGET], 4294967295
OLE_OA1, BatchEditor, MinimumDiskSpace, 1.00.00, 18, -%[TARGET], 1048576
; A line of another component of the suite: this host does not run it.
OLE_OA1, SystemEditor, WriteLine, 1.00.00, 42, -C:\AUTOEXEC.BAT, SET EDITOR=C:\APPS\EDITOR
