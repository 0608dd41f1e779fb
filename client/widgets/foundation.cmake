# The foundation: style helpers, kit, cards, dialogs, list items, scaffold.
list(APPEND pelko_ui_qml_files
  ActivateBox.qml
  AddDialog.qml
  BaseScaffold.qml
  ColorPalette.qml
  ColorSchemeBox.qml
  CommonCard.qml
  CommonCheckBox.qml
  CommonChip.qml
  CommonCircleLoading.qml
  CommonDialog.qml
  CommonFloatingActionButton.qml
  CommonInputListItem.qml
  CommonMinFilledButtonTheme.qml
  CommonMinIconButtonTheme.qml
  CommonPopScope.qml
  CommonRadio.qml
  CommonScaffold.qml
  CommonSelectedInputListItem.qml
  CommonSelectedListItem.qml
  CommonSwitch.qml
  CommonTargetIcon.qml
  ConfirmDialog.qml
  ConnectionEmptyIllustration.qml
  Curves.qml
  DataEmptyIllustration.qml
  DefaultTargetIcon.qml
  Delegate.qml
  FocusRing.qml
  DialogHost.qml
  DisabledMask.qml
  EmojiText.qml
  EmptyIllustration.qml
  FadeRotationScaleBox.qml
  FadeScaleEnterBox.qml
  FadeThroughBox.qml
  FilledButton.qml
  GenActions.qml
  GenerateListView.qml
  GenerateSection.qml
  GenerateSectionV2.qml
  Icon.qml
  IconButton.qml
  ImageCacheWidget.qml
  InfoHeader.qml
  InputDelegate.qml
  InputDialog.qml
  ListHeader.qml
  ListItem.qml
  ListRadioDelegate.qml
  ListSwitchDelegate.qml
  LogEmptyIllustration.qml
  Navigator.qml
  NullStatus.qml
  OpenDelegate.qml
  OptionsDelegate.qml
  OptionsDialog.qml
  ProfileEmptyIllustration.qml
  ProxyEmptyIllustration.qml
  ReadText.qml
  RuleEmptyIllustration.qml
  SelectIcon.qml
  SettingInfoCard.qml
  SettingTextCard.qml
  StatusManager.qml
  TextButton.qml
  ThemeAwareSvg.qml
  TooltipText.qml
)
list(APPEND pelko_ui_resources
  assets/images/empty/connection.svg
  assets/images/empty/data.svg
  assets/images/empty/log.svg
  assets/images/empty/profile.svg
  assets/images/empty/proxy.svg
  assets/images/empty/rule.svg
)
list(APPEND pelko_ui_sources
    back_block.cpp back_block.h
    banded_picture.cpp banded_picture.h
    color_ext_qml.cpp color_ext_qml.h
    color_palette.cpp color_palette.h
    color_scheme_object.cpp color_scheme_object.h
    color_scheme_swatch.cpp color_scheme_swatch.h
    common_theme.cpp common_theme.h
    control_state_accessible.cpp control_state_accessible.h
    forwarding_accessible.cpp forwarding_accessible.h
    dialog_geometry.cpp dialog_geometry.h
    elevation_shadow.cpp elevation_shadow.h
    masked_text_accessible.cpp masked_text_accessible.h
    quick_accessible_tree.cpp quick_accessible_tree.h
    text_segments.cpp text_segments.h
    emoji_runs.cpp emoji_runs.h
    file_cache.cpp file_cache.h
    icon_font.h
    image_cache_loader.cpp image_cache_loader.h
    l10n_qml.h
    measure.cpp measure.h
    palette_geometry.cpp palette_geometry.h
    primary_color_box.cpp primary_color_box.h
    scaffold_search.cpp scaffold_search.h
    star_path.cpp star_path.h
    star_shape.cpp star_shape.h
    status_manager.cpp status_manager.h
    superellipse_path.cpp superellipse_path.h
    round_outline.cpp round_outline.h
    superellipse_shape.cpp superellipse_shape.h
    svg_assets.cpp svg_assets.h
    target_icon.cpp target_icon.h
    text_theme.cpp text_theme.h
    status_colors.cpp status_colors.h
    theme.cpp theme.h
    ui_geometry_qml.cpp ui_geometry_qml.h)
set_source_files_properties(Curves.qml PROPERTIES QT_QML_SINGLETON_TYPE TRUE)
