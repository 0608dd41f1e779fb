# Engine data files seeding, and the packaged assets it reads: copied next to
# the executables so a build runs like an installed client.
target_sources(pelko_core PRIVATE seeding.cpp seeding.h)

set(pelko_asset_files
  data/GEOIP.metadb data/GEOIP.dat data/GEOSITE.dat data/ASN.mmdb
  ruleset/refilter_domains.lst ruleset/refilter_ipsum.lst)
set(pelko_asset_outputs)
foreach(asset IN LISTS pelko_asset_files)
  set(src "${PROJECT_SOURCE_DIR}/client/assets/${asset}")
  set(dst "${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/assets/${asset}")
  add_custom_command(OUTPUT "${dst}"
    COMMAND "${CMAKE_COMMAND}" -E copy_if_different "${src}" "${dst}"
    DEPENDS "${src}" VERBATIM)
  list(APPEND pelko_asset_outputs "${dst}")
endforeach()
add_custom_target(pelko_assets ALL DEPENDS ${pelko_asset_outputs})
