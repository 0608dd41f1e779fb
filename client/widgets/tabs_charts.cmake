# Segmented tab bar, masonry grid, line and donut charts.
list(APPEND pelko_ui_qml_files
  CommonTabBar.qml
)
list(APPEND pelko_ui_sources
    chart_geometry.cpp chart_geometry.h
    chart_painters.cpp chart_painters.h
    common_tab_bar.cpp common_tab_bar.h
    damped_spring.cpp damped_spring.h
    donut_chart.cpp donut_chart.h
    frame_ticker.cpp frame_ticker.h
    grid_layout.cpp grid_layout.h
    line_chart.cpp line_chart.h
    masonry_grid.cpp masonry_grid.h
    segmented_geometry.cpp segmented_geometry.h)
