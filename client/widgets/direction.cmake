# The interface's layout direction: the scope the root view and the
# always-left-to-right views lay their content out in.
list(APPEND pelko_ui_qml_files
  LayoutDirectionScope.qml
)
