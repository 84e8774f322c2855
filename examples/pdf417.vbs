' glyphcoder from VBScript: prints the code string of a text for the font "Code PDF417".
'
'   cscript //nologo pdf417.vbs "Text to encode"
'
' The component is created by its programmatic identifier; the installer has registered it.
' ILanguageExtender_CallAsFunc takes the method number (0), the variable that receives the code
' string and the parameters: the text, the security level (-1: chosen by the data size) and the
' number of data columns (1 to 30, below 1: chosen by the encoder).
Option Explicit

Dim text, obj, code
If WScript.Arguments.Count > 0 Then text = WScript.Arguments(0) Else text = "PDF417"

Set obj = CreateObject("AddIn.PDF417")
code = ""
obj.ILanguageExtender_CallAsFunc 0, code, Array(text, -1, 5)

' Echo ends the output with CR LF itself; the code string already ends every row with one.
If Len(code) > 0 Then WScript.Echo Left(code, Len(code) - 2)
