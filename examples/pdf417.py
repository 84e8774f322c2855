"""glyphcoder from Python (pywin32): prints the code string of a text for the font "Code PDF417".

    py -m pip install pywin32
    py pdf417.py "Text to encode"

The Python's bitness chooses the component: 64-bit Python loads the 64-bit DLL, 32-bit Python
the 32-bit one. The component's type library tells win32com that the result variable and the
parameter array are passed by reference, so the call answers both, in that order.
"""
import sys

import win32com.client


def pdf417(text, level=-1, columns=5):
    """The code string of text: level -1 lets the encoder choose by the data size."""
    component = win32com.client.gencache.EnsureDispatch("AddIn.PDF417")
    code, _params = component.ILanguageExtender_CallAsFunc(0, "", [text, level, columns])
    return code


if __name__ == "__main__":
    # Text mode writes "\n" as CR LF on Windows.
    sys.stdout.write(pdf417(sys.argv[1] if len(sys.argv) > 1 else "PDF417").replace("\r\n", "\n"))
