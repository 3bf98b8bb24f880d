# The fonts the engine's bundle ships, copied from the installed font packages at build time, so
# that the program draws with them on any machine and every raster sees the same glyphs.
#
# PLUME_FONTS_DIR names the folder the fonts are copied to, bin/data/plume_assets/fonts, from the
# start of the configuration on (test support is configured before the rasters).
#
# plume_bundle_fonts()
#   Defines the target plume_fonts, which copies the fonts into PLUME_FONTS_DIR. Targets that
#   draw or measure text depend on plume_fonts. Called once per build, by the raster of the
#   platform built for.

set(PLUME_FONT_SOURCES
  /usr/share/fonts/truetype/roboto/unhinted/RobotoTTF/Roboto-Regular.ttf
  /usr/share/fonts/truetype/roboto/unhinted/RobotoTTF/Roboto-Bold.ttf
  /usr/share/fonts/truetype/material-design-icons-iconfont/MaterialIcons-Regular.ttf
  /usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc
  /usr/share/fonts/opentype/noto/NotoSansCJK-Bold.ttc
)

set(PLUME_FONTS_DIR ${CMAKE_BINARY_DIR}/bin/data/plume_assets/fonts)

function(plume_bundle_fonts)
  set(copies "")
  foreach(font IN LISTS PLUME_FONT_SOURCES)
    get_filename_component(name ${font} NAME)
    add_custom_command(OUTPUT ${PLUME_FONTS_DIR}/${name}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${PLUME_FONTS_DIR}
      COMMAND ${CMAKE_COMMAND} -E copy_if_different ${font} ${PLUME_FONTS_DIR}/${name}
      DEPENDS ${font}
      COMMENT "Bundling font ${name}")
    list(APPEND copies ${PLUME_FONTS_DIR}/${name})
  endforeach()
  add_custom_target(plume_fonts ALL DEPENDS ${copies})
endfunction()
