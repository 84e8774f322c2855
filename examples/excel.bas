Attribute VB_Name = "PDF417Excel"
' glyphcoder in Excel (VBA): import this module (Alt+F11, File > Import File...).
'
' =PDF417Code(A1) in a cell gives the code string of A1's text; PutPDF417 writes the symbol of the
' selected cell's text into the cell to its right, in the font "Code PDF417".
' 64-bit Office loads the 64-bit component, 32-bit Office the 32-bit one; the installer
' registers both.
Option Explicit

' The code string of text. level: -1 lets the encoder choose by the data size; columns: the
' number of data columns (1 to 30).
Public Function PDF417Code(ByVal text As String, Optional ByVal level As Integer = -1, _
                           Optional ByVal columns As Integer = 5) As String
    Dim component As Object, code As String, params As Variant
    Set component = CreateObject("AddIn.PDF417")
    code = ""
    params = Array(text, level, columns)
    component.ILanguageExtender_CallAsFunc 0, code, params
    ' A cell breaks lines at LF; a CR would show as a character of its own.
    PDF417Code = Replace(code, vbCrLf, vbLf)
End Function

Public Sub PutPDF417()
    Dim target As Range
    Set target = ActiveCell.Offset(0, 1)
    target.Value = PDF417Code(CStr(ActiveCell.Value))
    With target
        .Font.Name = "Code PDF417"
        .Font.Size = 10
        .WrapText = True
        .VerticalAlignment = xlTop
    End With
    target.EntireRow.AutoFit
    target.EntireColumn.AutoFit
End Sub
