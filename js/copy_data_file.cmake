# Copies FROM into the folder TO_DIR as a plain data file (read-write for
# the owner, readable by all, never executable), whatever the source's
# mode: the linker makes quorvanta.wasm executable, and npm would pack it so.
# usage: cmake -DFROM=file -DTO_DIR=folder -P copy_data_file.cmake
file(COPY "${FROM}" DESTINATION "${TO_DIR}"
  FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
