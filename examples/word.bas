Attribute VB_Name = "PDF417Word"
' glyphcoder in Word (VBA): import this module (Alt+F11, File > Import File...).
'
' InsertPDF417 asks for a text and puts its symbol into a new text box at the cursor, in the font
' "Code PDF417". 64-bit Office loads the 64-bit component, 32-bit Office the 32-bit one.
Option Explicit

Public Function PDF417Code(ByVal text As String, Optional ByVal level As Integer = -1, _
                           Optional ByVal columns As Integer = 5) As String
    Dim component As Object, code As String, params As Variant
    Set component = CreateObject("AddIn.PDF417")
    code = ""
    params = Array(text, level, columns)
    component.ILanguageExtender_CallAsFunc 0, code, params
    ' Word ends a paragraph with CR alone.
    PDF417Code = Replace(code, vbCrLf, vbCr)
End Function

Public Sub InsertPDF417()
    Dim text As String, box As Shape
    text = InputBox("Text to encode:", "PDF417")
    If Len(text) = 0 Then Exit Sub
    Set box = ActiveDocument.Shapes.AddTextbox(msoTextOrientationHorizontal, _
        Selection.Information(wdHorizontalPositionRelativeToPage), _
        Selection.Information(wdVerticalPositionRelativeToPage), 300, 100)
    With box.TextFrame
        .TextRange.Text = PDF417Code(text)
        .TextRange.Font.Name = "Code PDF417"
        .TextRange.Font.Size = 10
        .TextRange.ParagraphFormat.SpaceAfter = 0
        .TextRange.ParagraphFormat.LineSpacingRule = wdLineSpaceSingle
        .AutoSize = True
        .WordWrap = False
    End With
    box.Line.Visible = msoFalse
End Sub
