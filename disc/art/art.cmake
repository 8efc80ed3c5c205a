# The installer's pictures, palette and fonts, made from the recipe in this
# folder and the DejaVu fonts (Debian's fonts-dejavu-core) into
# build/disc-art, and copied into install.dat with the settings:
#   install.pcx, copying.pcx, alldone.pcx  the three screens' backgrounds
#   pointer.pcx                            the mouse pointer (hot spot at its tip)
#   progempt.pcx, progfull.pcx             the progress bar, empty and full
#   color.pal                              the palette all of them share
#   font0.fon .. font2.fon                 bitmap fonts (body, bold, small)
#   font0.aaf .. font2.aaf                 anti-aliased fonts (title, body, bold body)
# The palette is quantised once from a sheet of everything it must serve;
# every picture is then mapped onto it.
#
# Sets art_files (the outputs) and copy_art (COMMAND lines copying them into
# ${stage_dir}).

set(art_files)
set(copy_art)
set(dejavu_dirs /usr/share/fonts/truetype/dejavu /usr/share/fonts/dejavu /usr/local/share/fonts)
find_file(DEJAVU_SANS DejaVuSans.ttf PATHS ${dejavu_dirs} NO_DEFAULT_PATH)
find_file(DEJAVU_SANS_BOLD DejaVuSans-Bold.ttf PATHS ${dejavu_dirs} NO_DEFAULT_PATH)
find_file(DEJAVU_SERIF_BOLD DejaVuSerif-Bold.ttf PATHS ${dejavu_dirs} NO_DEFAULT_PATH)
if(NOT DEJAVU_SANS OR NOT DEJAVU_SANS_BOLD OR NOT DEJAVU_SERIF_BOLD OR NOT TARGET mkpcx OR NOT TARGET mkpal
   OR NOT TARGET mkfont)
  message(WARNING "The DejaVu fonts (fonts-dejavu-core) or the picture tools are missing: "
                  "the sample disc is built without its installer art.")
  return()
endif()

set(art_dir ${CMAKE_BINARY_DIR}/disc-art)
set(pictures install copying alldone pointer progempt progfull)
set(art_pngs)
foreach(picture ${pictures} palette)
  list(APPEND art_pngs ${art_dir}/${picture}.png)
endforeach()
add_custom_command(
  OUTPUT ${art_pngs}
  COMMAND mkart ${DEJAVU_SERIF_BOLD} ${DEJAVU_SANS_BOLD} ${art_dir}
  DEPENDS mkart ${DEJAVU_SERIF_BOLD} ${DEJAVU_SANS_BOLD}
  COMMENT "Painting the installer's pictures"
  VERBATIM)

add_custom_command(
  OUTPUT ${art_dir}/color.pal
  COMMAND mkpcx --dither 0 ${art_dir}/palette.png ${art_dir}/palette.pcx
  COMMAND mkpal ${art_dir}/palette.pcx ${art_dir}/color.pal
  DEPENDS mkpcx mkpal ${art_dir}/palette.png
  COMMENT "Quantising the installer's palette"
  VERBATIM)
list(APPEND art_files ${art_dir}/color.pal)

# The backgrounds' gradients are dithered; the pointer and the bars keep
# their colours pixel for pixel (the sheet gave them their own entries).
foreach(picture ${pictures})
  set(dither)
  if(picture MATCHES "^(install|copying|alldone)$")
    set(dither --dither 0.75)
  endif()
  add_custom_command(
    OUTPUT ${art_dir}/${picture}.pcx
    COMMAND mkpcx --palette ${art_dir}/color.pal ${dither} ${art_dir}/${picture}.png ${art_dir}/${picture}.pcx
    DEPENDS mkpcx ${art_dir}/color.pal ${art_dir}/${picture}.png
    VERBATIM)
  list(APPEND art_files ${art_dir}/${picture}.pcx)
endforeach()

# number|kind|font file|pixels
set(fonts
    "0|fon|${DEJAVU_SANS}|13"
    "1|fon|${DEJAVU_SANS_BOLD}|13"
    "2|fon|${DEJAVU_SANS}|11"
    "0|aaf|${DEJAVU_SANS_BOLD}|24"
    "1|aaf|${DEJAVU_SANS}|15"
    "2|aaf|${DEJAVU_SANS_BOLD}|15")
foreach(entry IN LISTS fonts)
  string(REPLACE "|" ";" font "${entry}")
  list(GET font 0 number)
  list(GET font 1 kind)
  list(GET font 2 file)
  list(GET font 3 pixels)
  set(out ${art_dir}/font${number}.${kind})
  add_custom_command(
    OUTPUT ${out}
    COMMAND mkfont ${file} ${pixels} ${out}
    DEPENDS mkfont ${file}
    VERBATIM)
  list(APPEND art_files ${out})
endforeach()

foreach(file ${art_files})
  list(APPEND copy_art COMMAND ${CMAKE_COMMAND} -E copy ${file} ${stage_dir})
endforeach()
