# Sheets, popups and menus, scrolling, the list input page, the open-container
# transition, cross slide and the small effect and floating layouts.
list(APPEND pelko_ui_qml_files
  AdaptiveSheetScaffold.qml
  AnimatedCrossSlide.qml
  BaseScrollBehavior.qml
  CommonExpandIcon.qml
  CommonPopupBox.qml
  CommonPopupMenu.qml
  CommonProxyDecorator.qml
  CommonScrollBar.qml
  EffectGestureDetector.qml
  FloatLayout.qml
  FloatWrapper.qml
  KeepScope.qml
  ListInputPage.qml
  NextClampingScrollPhysics.qml
  OpenContainer.qml
  PopupMenuItems.qml
  ScrollToEndBox.qml
  SheetHost.qml
)
list(APPEND pelko_ui_sources
    bezier_curve.cpp bezier_curve.h
    clamping_fling.cpp clamping_fling.h
    container_frame.cpp container_frame.h
    container_transition.cpp container_transition.h
    list_input_model.cpp list_input_model.h
    list_reorder.cpp list_reorder.h
    focus_trap.cpp focus_trap.h
    notice_announcer.cpp notice_announcer.h
    overlay_math_qml.cpp overlay_math_qml.h
    popup_placement.cpp popup_placement.h
    tween_sequence.cpp tween_sequence.h)
