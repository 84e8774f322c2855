' The component as a script reaches it: CreateObject by the programmatic identifier, then
' ILanguageExtender_CallAsFunc with the method number, the result string and the parameter array,
' both passed by reference as the collection application passes them.
'
' usage: cscript //nologo component.vbs TABLE
'   TABLE: UTF-16 lines "label<TAB>text<TAB>level<TAB>columns<TAB>code string", the code string's
'   line ends written as "|"; a level with a decimal point is passed as text.
' Prints one line per failed check; the exit status is the number of failures.
Option Explicit

Dim failures, checks
failures = 0
checks = 0

Sub Check(ok, what)
    checks = checks + 1
    If Not ok Then
        failures = failures + 1
        WScript.Echo "FAIL: " & what
    End If
End Sub

Dim obj
Set obj = CreateObject("Addin.PDF417")

' Calls method 0 and answers the error as "number|description" ("0|" on success); result is
' the caller's variable, passed on by reference.
Function CallError(params, result)
    On Error Resume Next
    obj.ILanguageExtender_CallAsFunc 0, result, params
    CallError = Err.Number & "|" & Err.Description
    Err.Clear
End Function

' A script sees a failed call's code as the language's own error number where the code is one
' of the language's run-time errors, else as the HRESULT itself; either names the same error.
Sub CheckError(params, vbNumber, hresult, description, what)
    Dim result, answer
    result = "kept"
    answer = CallError(params, result)
    Check answer = vbNumber & "|" & description Or answer = hresult & "|" & description, _
          what & ": got " & answer
    Check result = "kept", what & ": the result variable is untouched"
End Sub

Dim fso, table, line, f, s, params, level, firstText
Set fso = CreateObject("Scripting.FileSystemObject")
Set table = fso.OpenTextFile(WScript.Arguments(0), 1, False, -1)
Do Until table.AtEndOfStream
    line = table.ReadLine
    If Len(line) > 0 And Left(line, 1) <> "#" Then
        f = Split(line, vbTab)
        If InStr(f(2), ".") > 0 Then level = f(2) Else level = CInt(f(2))
        params = Array(f(1), level, CInt(f(3)))
        s = ""
        Check CallError(params, s) = "0|", "call for " & f(0)
        Check s = Replace(f(4), "|", vbCrLf), "code string for " & f(0)
        If IsEmpty(firstText) Then firstText = f(1)
    End If
Loop
table.Close

' Spaces around the text are not part of it.
Dim plain, padded
plain = ""
padded = ""
CallError Array("12345", -1, 5), plain
CallError Array("  12345  ", -1, 5), padded
Check padded = plain And Len(plain) > 0, "spaces around the text are trimmed"

' An empty text is no failure: the result is the empty string.
s = "kept"
Check CallError(Array("", -1, 5), s) = "0|", "empty text succeeds"
Check s = "", "empty text gives the empty string"

' A method other than 0 succeeds and leaves the result alone.
s = "kept"
obj.ILanguageExtender_CallAsFunc 1, s, Array(firstText, -1, 5)
Check s = "kept", "method 1 leaves the result alone"

' The error cases: number as the language knows it, HRESULT, text.
CheckError Array(firstText, -1), 9, &H8002000B, "Subscript out of range", "two elements"
CheckError Array(Null, -1, 5), 94, &H800A005E, "Invalid use of Null", "Null text"
CheckError Array(firstText, Null, 5), 94, &H800A005E, "Invalid use of Null", "Null level"
CheckError Array(firstText, "abc", 5), 13, &H80020005, "Type mismatch", "level not a number"
CheckError Array(firstText, "  ", 5), 13, &H80020005, "Type mismatch", "blank level"
CheckError Array(firstText, -1, 40000), 6, &H8002000A, "Overflow", "40000 columns"
CheckError Array(firstText, -40000, 5), 6, &H8002000A, "Overflow", "level -40000"

' The host-facing members, late bound.
Dim n, name
n = 7
obj.ILanguageExtender_FindMethod "Create", n
Check n = 0, "FindMethod(Create)"
obj.ILanguageExtender_FindMethod "create", n
Check n = -1, "FindMethod(create)"
name = ""
obj.ILanguageExtender_GetMethodName 0, 0, name
Check name = "Create", "GetMethodName(0, 0)"
obj.ILanguageExtender_GetMethodName 1, 0, name
Check name = "", "GetMethodName(1, 0)"
n = 7
obj.ILanguageExtender_GetNParams 0, n
Check n = 3, "GetNParams(0)"
Check obj.TermString("a,b,c", 1) = "b,c", "TermString after the first comma"
Check obj.TermString("abc", 0) = "", "TermString without a comma"

Set obj = Nothing
If failures = 0 Then WScript.Echo "component.vbs: " & checks & " checks passed"
WScript.Quit failures
