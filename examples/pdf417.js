// glyphcoder from JScript: prints the code string of a text for the font "Code PDF417".
//
//   cscript //nologo pdf417.js "Text to encode"
//   (64-bit Windows: %windir%\SysWOW64\cscript.exe //nologo pdf417.js "Text to encode")
//
// JScript passes every argument by value, so it cannot receive the code string, which the
// component stores into the caller's variable. A two-line VBScript function does the call for
// it, run by the script control (msscript.ocx). Windows has that control in 32 bits only: on
// 64-bit Windows run this file with the 32-bit script host, which loads the 32-bit component.

var text = WScript.Arguments.length > 0 ? WScript.Arguments(0) : "PDF417";

var vbs = new ActiveXObject("MSScriptControl.ScriptControl");
vbs.Language = "VBScript";
// Security level -1: chosen by the data size; 5 data columns.
vbs.AddCode(
    "Function Pdf417(text)\n" +
    "    Dim code : code = \"\"\n" +
    "    CreateObject(\"AddIn.PDF417\").ILanguageExtender_CallAsFunc 0, code, Array(text, -1, 5)\n" +
    "    Pdf417 = code\n" +
    "End Function\n");

var code = vbs.Run("Pdf417", text);
// Echo ends the output with CR LF itself; the code string already ends every row with one.
if (code.length > 0) WScript.Echo(code.substring(0, code.length - 2));
