# glyphcoder from PowerShell: prints the code string of a text for the font "Code PDF417".
#
#   powershell -ExecutionPolicy Bypass -File pdf417.ps1 "Text to encode"
#
# The code string comes back through the second argument, passed by reference ([ref]); the
# parameters are the text, the security level (-1: chosen by the data size) and the number of
# data columns. 64-bit PowerShell loads the 64-bit component, the 32-bit one
# (%windir%\SysWOW64\WindowsPowerShell\v1.0\powershell.exe) the 32-bit component.
param([string]$Text = "PDF417")

$component = New-Object -ComObject AddIn.PDF417
$code = ""
$params = [object[]]@($Text, -1, 5)
$component.ILanguageExtender_CallAsFunc(0, [ref]$code, [ref]$params)
[System.Runtime.InteropServices.Marshal]::ReleaseComObject($component) | Out-Null

# The code string ends every row with CR LF already.
[Console]::Out.Write($code)
