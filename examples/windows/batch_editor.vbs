' The package-script component as a VBScript client sees it: created by its
' ProgID, called through IDispatch without a host client (a script cannot
' implement the client interfaces), so only what needs no client is called.
' Prints every result and exits 1 when any differs from what is expected.
' Run: cscript //nologo batch_editor.vbs [FILE] (FILE: a file written after
' 1970 for VerifyFileDateTime; default C:\windows\win.ini).
Option Explicit

' The script engines report the status field of the component's exception
' (E_UNEXPECTED) as Err.Number; the component's own 16-bit code travels
' beside it in the exception's code field, which VBScript does not show.
Const E_UNEXPECTED = -2147418113
Const NOT_SUPPORTED = 438

Dim newerFile, batch, differences
newerFile = "C:\windows\win.ini"
If WScript.Arguments.Count > 0 Then newerFile = WScript.Arguments(0)
Set batch = CreateObject("BatchEditor.ZEV_Batch")
differences = 0

Sub Check(what, got, expected)
  If got = expected Then
    WScript.Echo "ok   " & what & ": " & got
  Else
    WScript.Echo "DIFF " & what & ": " & got & "  (expected " & expected & ")"
    differences = differences + 1
  End If
End Sub

' Member `name` called with `argument` (named here: Wine's VBScript has no
' Eval).
Function CallMember(name, argument)
  Select Case name
    Case "GetCommandType": CallMember = batch.GetCommandType(argument)
    Case "Translate": CallMember = batch.Translate(argument)
    Case "GetTargetFiles": CallMember = batch.GetTargetFiles(argument)
    Case "GetBackupFiles": CallMember = batch.GetBackupFiles(argument)
    Case "GetUndoScript": CallMember = batch.GetUndoScript(argument)
    Case "VerifyVersion": CallMember = batch.VerifyVersion(argument)
    Case "MinimumDiskSpace": CallMember = batch.MinimumDiskSpace(argument)
    Case "IsDiskSpace": CallMember = batch.IsDiskSpace(argument)
    Case "VerifyFileDateTime": CallMember = batch.VerifyFileDateTime(argument)
    Case "NoSuchMember": CallMember = batch.NoSuchMember(argument)
  End Select
End Function

' Calls member `name` with `argument`; `expected` is the value, or an array
' (number, description) for an error.
Sub Expect(name, argument, expected)
  Dim got, number, description
  On Error Resume Next
  got = CallMember(name, argument)
  number = Err.Number
  description = Err.Description
  On Error GoTo 0
  Dim what
  what = name & "(" & argument & ")"
  If IsArray(expected) Then
    Check what & " number", number, expected(0)
    Check what & " description", description, expected(1)
  ElseIf number <> 0 Then
    Check what, "error " & number & " " & description, expected
  Else
    Check what, got, expected
  End If
End Sub

Dim syntax, unknownName
syntax = Array(E_UNEXPECTED, "There is a syntax error in the following command: %s")
' VBScript reports a call that ends with DISP_E_UNKNOWNNAME as its own 438,
' as for a member the object does not have (JScript passes the status on).
unknownName = Array(NOT_SUPPORTED, "Object doesn't support this property or method")

' LocalName both ways.
Check "LocalName at first", batch.LocalName, ""
batch.LocalName = "WS01"
Check "LocalName set", batch.LocalName, "WS01"
batch.LocalName = ""
Check "LocalName cleared", batch.LocalName, ""

Dim commandTypes, entry
commandTypes = Array( _
  Array("QueryUser, 1.00.00, 3, -abc", 6), _
  Array("PromptUser, x, -V, Text, Yes/No", 3), _
  Array("DiscoveryVariable, x, -PromptUser, V, Text, Yes/No", 6), _
  Array("DiscoveryVariable, x, - PromptUser, V, Text, Yes/No", 3), _
  Array("Translate, -x", 3), _
  Array("translate, -x", 3), _
  Array("IsDiskSpace, -OK", 3), _
  Array("Translate -x", syntax), _
  Array("Bogus, -x", unknownName))
For Each entry In commandTypes
  Expect "GetCommandType", entry(0), entry(1)
Next

' A line of another component is not this one's to translate.
Expect "Translate", "OLE_OA1, SystemEditor, WriteLine, 1.00.00, 20, -X", unknownName

Expect "GetTargetFiles", "COPY A B", ""
Expect "GetBackupFiles", "COPY A B", ""
Expect "GetUndoScript", "", ""
' A version that differs ends the call with S_FALSE, which is no failure to
' a script: both calls return, with no value.
Expect "VerifyVersion", "1.00.00", Empty
Expect "VerifyVersion", "1.00.01", Empty

' Numbered errors.
Expect "MinimumDiskSpace", "C, -1", _
  Array(E_UNEXPECTED, "Not enough disk space on the destination node")
Expect "IsDiskSpace", "OK, 1:, 100", Array(E_UNEXPECTED, _
  "Unable to get disk space information.  ""1:"" does not contain a valid drive specification.")
Expect "IsDiskSpace", "OK, S:, 100", Array(E_UNEXPECTED, _
  "Invalid drive specified for disk space requirement test.  Drive S: is a CD-ROM drive.")
Expect "VerifyFileDateTime", newerFile & ", 0", Array(E_UNEXPECTED, _
  "The file at the destination node was more recent then the date/time specified")
Expect "NoSuchMember", "x", Array(NOT_SUPPORTED, "Object doesn't support this property or method")

If differences > 0 Then
  WScript.Echo differences & " difference(s)"
  WScript.Quit 1
End If
WScript.Echo "all as expected"
WScript.Quit 0
