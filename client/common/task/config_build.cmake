# Engine configuration build, YAML encoding, group building and log export.
target_sources(pelko_core PRIVATE
  encode_yaml_task.cpp encode_yaml_task.h
  make_real_profile_task.cpp make_real_profile_task.h)
