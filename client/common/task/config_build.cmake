# Engine configuration build, YAML encoding, group building and log export.
target_sources(pelko_core PRIVATE
  encode_yaml_task.cpp encode_yaml_task.h)
