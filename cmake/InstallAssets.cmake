# slimegate_install_assets(SOURCE DESTINATION COMPONENT): installs the asset folder, leaving out
# what belongs to one machine: the SDK key file (a developer's secret, read from the asset
# folder when present) is never installed or packaged.
function(slimegate_install_assets source destination component)
  install(DIRECTORY ${source}/ DESTINATION ${destination} COMPONENT ${component}
    PATTERN "sdk-keys.json" EXCLUDE)
endfunction()
