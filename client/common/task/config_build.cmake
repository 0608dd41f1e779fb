# Engine configuration build, YAML encoding, group building and log export.
target_sources(pelko_core PRIVATE
  encode_logs_task.cpp encode_logs_task.h
  encode_yaml_task.cpp encode_yaml_task.h
  make_real_profile_task.cpp make_real_profile_task.h
  to_groups_task.cpp to_groups_task.h)
