# The host's portable core: the shared base (GLib handles, error texts, the worker,
# results), the database, the HTTP client, the credential store, local images, the
# asset table, and the bridge registry with its operations. Free of GTK and WebKit,
# so the unit tests link it without a display.
#
# Expects from the including project: PkgConfig::GIO, ::SOUP, ::SECRET, ::SQLITE,
# nlohmann_json::nlohmann_json, Threads::Threads, TAVRIN_WARNINGS, and the object library
# tavrin_assets (the compiled page bundle) for the asset tests.

set(TAVRIN_HOST_DIR "${CMAKE_CURRENT_LIST_DIR}")
if(NOT DEFINED TAVRIN_WARNINGS)
    set(TAVRIN_WARNINGS -Wall -Wextra -Wpedantic)
endif()

# The program's version, from the project's, for every layer.
configure_file("${TAVRIN_HOST_DIR}/base/version.h.in" "${CMAKE_BINARY_DIR}/generated/base/version.h" @ONLY)

add_library(tavrin_core STATIC
    ${TAVRIN_HOST_DIR}/base/glib_error.cpp
    ${TAVRIN_HOST_DIR}/base/json_text.cpp
    ${TAVRIN_HOST_DIR}/base/result.cpp
    ${TAVRIN_HOST_DIR}/base/worker.cpp
    ${TAVRIN_HOST_DIR}/bridge/args.cpp
    ${TAVRIN_HOST_DIR}/bridge/article_file.cpp
    ${TAVRIN_HOST_DIR}/bridge/article_ops.cpp
    ${TAVRIN_HOST_DIR}/bridge/article_source.cpp
    ${TAVRIN_HOST_DIR}/bridge/bridge.cpp
    ${TAVRIN_HOST_DIR}/bridge/bytes.cpp
    ${TAVRIN_HOST_DIR}/bridge/command_ops.cpp
    ${TAVRIN_HOST_DIR}/bridge/crash_record.cpp
    ${TAVRIN_HOST_DIR}/bridge/dialog_ops.cpp
    ${TAVRIN_HOST_DIR}/bridge/dropped_files.cpp
    ${TAVRIN_HOST_DIR}/bridge/export_ops.cpp
    ${TAVRIN_HOST_DIR}/bridge/fetch_request.cpp
    ${TAVRIN_HOST_DIR}/bridge/file_access.cpp
    ${TAVRIN_HOST_DIR}/bridge/file_ops.cpp
    ${TAVRIN_HOST_DIR}/bridge/http_ops.cpp
    ${TAVRIN_HOST_DIR}/bridge/link_pattern.cpp
    ${TAVRIN_HOST_DIR}/bridge/markdown_file_ops.cpp
    ${TAVRIN_HOST_DIR}/bridge/on_worker.cpp
    ${TAVRIN_HOST_DIR}/bridge/recovery_store.cpp
    ${TAVRIN_HOST_DIR}/bridge/print_ops.cpp
    ${TAVRIN_HOST_DIR}/bridge/registry.cpp
    ${TAVRIN_HOST_DIR}/bridge/secret_ops.cpp
    ${TAVRIN_HOST_DIR}/bridge/signed_fetch_ops.cpp
    ${TAVRIN_HOST_DIR}/bridge/picture_ops.cpp
    ${TAVRIN_HOST_DIR}/bridge/upload_command_ops.cpp
    ${TAVRIN_HOST_DIR}/bridge/window_ops.cpp
    ${TAVRIN_HOST_DIR}/db/column_value.cpp
    ${TAVRIN_HOST_DIR}/db/database_registry.cpp
    ${TAVRIN_HOST_DIR}/db/sqlite_connection.cpp
    ${TAVRIN_HOST_DIR}/db/sqlite_error.cpp
    ${TAVRIN_HOST_DIR}/net/cancel_timer.cpp
    ${TAVRIN_HOST_DIR}/net/fetch_result.cpp
    ${TAVRIN_HOST_DIR}/net/form_body.cpp
    ${TAVRIN_HOST_DIR}/net/http_client.cpp
    ${TAVRIN_HOST_DIR}/net/public_address.cpp
    ${TAVRIN_HOST_DIR}/net/sigv4.cpp
    ${TAVRIN_HOST_DIR}/images/local_image.cpp
    ${TAVRIN_HOST_DIR}/images/picture_folder.cpp
    ${TAVRIN_HOST_DIR}/files/leftovers.cpp
    ${TAVRIN_HOST_DIR}/files/text_read.cpp
    ${TAVRIN_HOST_DIR}/files/text_save.cpp
    ${TAVRIN_HOST_DIR}/secrets/secret_store.cpp
    ${TAVRIN_HOST_DIR}/assets/asset_table.cpp)
target_include_directories(tavrin_core PUBLIC "${TAVRIN_HOST_DIR}" "${CMAKE_BINARY_DIR}/generated")
target_compile_features(tavrin_core PUBLIC cxx_std_20)
target_compile_options(tavrin_core PRIVATE ${TAVRIN_WARNINGS})
target_link_libraries(tavrin_core PUBLIC
    PkgConfig::GIO PkgConfig::SOUP PkgConfig::SECRET PkgConfig::SQLITE
    nlohmann_json::nlohmann_json Threads::Threads)

if(BUILD_TESTING)
    find_package(GTest REQUIRED)
    include(GoogleTest)
    set(TAVRIN_UNIT_DIR "${CMAKE_CURRENT_LIST_DIR}/../tests/unit")

    # Every *_test.cpp of the portable layers except the credential store's, which
    # needs a process of its own. The WebKit layer's tests are built with the program.
    file(GLOB_RECURSE TAVRIN_UNIT_TESTS CONFIGURE_DEPENDS "${TAVRIN_UNIT_DIR}/*_test.cpp")
    list(FILTER TAVRIN_UNIT_TESTS EXCLUDE REGEX "/(embed|app)/")
    list(FILTER TAVRIN_UNIT_TESTS EXCLUDE REGEX "secret_store_test\\.cpp$")

    add_executable(tavrin_unit_tests ${TAVRIN_UNIT_TESTS} ${TAVRIN_UNIT_DIR}/test_support.cpp)
    target_compile_options(tavrin_unit_tests PRIVATE ${TAVRIN_WARNINGS})
    target_link_libraries(tavrin_unit_tests PRIVATE tavrin_core tavrin_assets GTest::gtest_main)
    target_include_directories(tavrin_unit_tests PRIVATE "${TAVRIN_UNIT_DIR}")
    gtest_discover_tests(tavrin_unit_tests DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 60)

    # Its own process: it points the session bus at nowhere before anything connects.
    add_executable(tavrin_secret_tests
        ${TAVRIN_UNIT_DIR}/secrets/secret_store_test.cpp
        ${TAVRIN_UNIT_DIR}/test_support.cpp)
    target_compile_options(tavrin_secret_tests PRIVATE ${TAVRIN_WARNINGS})
    target_link_libraries(tavrin_secret_tests PRIVATE tavrin_core GTest::gtest)
    target_include_directories(tavrin_secret_tests PRIVATE "${TAVRIN_UNIT_DIR}")
    gtest_discover_tests(tavrin_secret_tests DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 60)
endif()
