#pragma once

// The value cells the derived cells are computed from.

class AppCells;
class ConfigCells;
class ViewCells;
class Profiles;
class Scripts;
class RuleCells;

struct CellSources {
    AppCells &app;
    ConfigCells &config;
    ViewCells &view;
    Profiles &profiles;
    Scripts &scripts;
    RuleCells &rules;
};
