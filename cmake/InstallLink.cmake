# Run by cmake --install: links bin/henkan to the program in its own folder,
# where it finds its settings beside its file.
set(bin "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/${henkan_bindir}")
file(MAKE_DIRECTORY "${bin}")
file(REMOVE "${bin}/henkan")
file(CREATE_LINK "${henkan_link_target}" "${bin}/henkan" SYMBOLIC)
message(STATUS "Installing: ${bin}/henkan -> ${henkan_link_target}")
