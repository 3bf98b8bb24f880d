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
#
# plume_install_font_links(DESTINATION)
#   Installs, instead of copies, links named as the copies are that lead to the same font files
#   where their packages put them (PLUME_FONT_PACKAGES, which an installation that uses the links
#   must depend on). For the Linux package, whose system has those packages anyway.

# The files, and the Debian packages that install them; the build copies the very files that the
# Linux package links to, so what the tests draw with is what users see.
set(PLUME_FONT_SOURCES
  /usr/share/fonts/truetype/roboto/unhinted/RobotoTTF/Roboto-Regular.ttf
  /usr/share/fonts/truetype/roboto/unhinted/RobotoTTF/Roboto-Bold.ttf
  /usr/share/fonts/truetype/material-design-icons-iconfont/MaterialIcons-Regular.ttf
  /usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc
  /usr/share/fonts/opentype/noto/NotoSansCJK-Bold.ttc
)
set(PLUME_FONT_PACKAGES fonts-roboto-unhinted fonts-material-design-icons-iconfont fonts-noto-cjk)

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

function(plume_install_font_links destination)
  foreach(font IN LISTS PLUME_FONT_SOURCES)
    get_filename_component(name ${font} NAME)
    # Relative, worked out against the prefix actually installed to: Debian wants links within
    # /usr relative, and an installation under another prefix still finds the system's fonts.
    install(CODE "
      set(folder \"\${CMAKE_INSTALL_PREFIX}/${destination}\")
      file(RELATIVE_PATH target \"\${folder}\" \"${font}\")
      file(MAKE_DIRECTORY \"\$ENV{DESTDIR}\${folder}\")
      message(STATUS \"Installing: \$ENV{DESTDIR}\${folder}/${name} -> \${target}\")
      file(CREATE_LINK \"\${target}\" \"\$ENV{DESTDIR}\${folder}/${name}\" SYMBOLIC)")
  endforeach()
endfunction()
