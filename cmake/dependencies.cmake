# Libraries of the client and its tests, found once for the whole tree.
include_guard(GLOBAL)

find_package(Qt6 6.4 REQUIRED COMPONENTS Core Gui Widgets Network Qml Quick QuickControls2
             Svg Concurrent Test QuickTest WebEngineQuick)
find_package(QCoro6 REQUIRED COMPONENTS Core Network)
find_package(nlohmann_json 3.10 REQUIRED)
find_package(OpenSSL 3 REQUIRED)
find_package(PkgConfig REQUIRED)
# The secure storage of secrets; plural rules and locale data of the messages.
find_package(Qt6Keychain REQUIRED)
find_package(ICU 72 REQUIRED COMPONENTS uc i18n)

qt_standard_project_setup()
# No Designer forms here; uic would take every "ui_*.h" include for one.
set(CMAKE_AUTOUIC OFF)
qcoro_enable_coroutines()

# Reading YAML (the engine configuration is written by our own writer), the
# profile database and the backup archive.
find_package(yaml-cpp REQUIRED)
find_package(SQLiteCpp REQUIRED)
# libzip's CMake package insists on its command-line tools; pkg-config does not.
pkg_check_modules(LIBZIP REQUIRED IMPORTED_TARGET libzip)
# Reading QR codes from images, making them (the dashboard's link dialogs and
# the picker tests); global hotkeys on X11 (the tests press keys through XTEST).
pkg_check_modules(ZBAR REQUIRED IMPORTED_TARGET zbar)
pkg_check_modules(QRENCODE REQUIRED IMPORTED_TARGET libqrencode)
pkg_check_modules(XCB REQUIRED IMPORTED_TARGET xcb)
