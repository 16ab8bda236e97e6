# Every outside package the build looks for. Each must come from a Debian
# package on the list in scripts/deps (a test checks the configured cache).
find_package(glm REQUIRED)
find_package(tsl-ordered-map REQUIRED)
find_package(nlohmann_json 3.10 REQUIRED)
find_package(GTest REQUIRED)
find_package(Threads REQUIRED)
if(NOT SHELF_ENGINE_ONLY)
  find_package(benchmark REQUIRED)
endif()
