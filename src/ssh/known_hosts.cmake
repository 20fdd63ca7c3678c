# The known-hosts store and the shell quoting rule; included from the root CMakeLists.txt.
add_library(kelvor_shell_quote STATIC ${CMAKE_CURRENT_LIST_DIR}/shell_quote.cpp)
target_link_libraries(kelvor_shell_quote PUBLIC kelvor_common)

add_library(kelvor_known_hosts STATIC ${CMAKE_CURRENT_LIST_DIR}/known_hosts.cpp)
target_link_libraries(kelvor_known_hosts PUBLIC kelvor_common OpenSSL::Crypto)
