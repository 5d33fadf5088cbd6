# Libraries that individual layers add (shader compiler, dialog drawing).
# Start-up dialog: Dear ImGui with its SDL2 and OpenGL2 back ends.
# The back end calls GL directly, so libOpenGL must follow the static library.
target_link_libraries(morvane PUBLIC PkgConfig::IMGUI -lOpenGL)
