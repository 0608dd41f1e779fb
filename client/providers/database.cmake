# The profile and rule store's state cells.
add_subdirectory(database)
