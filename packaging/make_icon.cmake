# Draws the program's icon: a small PDF417 symbol of the word "Barlog", made by the project's own
# encoder, on a white rounded square. Nearly square by itself: one data column, tall rows.
#   cmake -DPDF417ENC=... -DOUT=... -P make_icon.cmake
set(symbol ${OUT}.symbol.svg)
execute_process(
  COMMAND ${PDF417ENC} --svg ${symbol} --columns 1 --level 2 --row-height 6 --quiet 0 Barlog
  RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "pdf417enc could not draw the icon's symbol (${rc})")
endif()
file(READ ${symbol} svg)
file(REMOVE ${symbol})
string(REGEX MATCH "viewBox=\"0 0 ([0-9]+) ([0-9]+)\"" _ "${svg}")
set(w ${CMAKE_MATCH_1})
set(h ${CMAKE_MATCH_2})
string(REGEX MATCH "<path[^>]*/>" path "${svg}")
if(NOT w OR NOT h OR NOT path)
  message(FATAL_ERROR "unexpected SVG from pdf417enc")
endif()
# The symbol keeps its proportions inside a 112 x 112 area of the 128 x 128 icon.
file(WRITE ${OUT}.new
"<?xml version=\"1.0\" encoding=\"UTF-8\"?>
<svg xmlns=\"http://www.w3.org/2000/svg\" version=\"1.1\" width=\"128\" height=\"128\" viewBox=\"0 0 128 128\">
<rect x=\"2\" y=\"2\" width=\"124\" height=\"124\" rx=\"14\" fill=\"#fff\" stroke=\"#2b5797\" stroke-width=\"4\"/>
<svg x=\"14\" y=\"14\" width=\"100\" height=\"100\" viewBox=\"0 0 ${w} ${h}\" preserveAspectRatio=\"xMidYMid meet\" shape-rendering=\"crispEdges\">
${path}
</svg>
</svg>
")
file(RENAME ${OUT}.new ${OUT})
