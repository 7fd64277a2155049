# The menu library's tests, over setup files held in memory, and the text
# library's: the same lists on both systems, so that the Windows compilers and
# runtime check the same code. The text library's link nothing but it.
set(BRENVALE_TEXT_TESTS ${CMAKE_CURRENT_SOURCE_DIR}/text/TextLibraryTest.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/text/FieldsTest.cpp)
set(BRENVALE_CORE_TESTS
  ${CMAKE_CURRENT_SOURCE_DIR}/IniFileTest.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/IniIndexTest.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/TextTest.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/BytesTest.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/LinkTest.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/LoadingTest.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/LayoutTest.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/HighlightTest.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/ActivationTest.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/PointerTest.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/AccessibleTest.cpp)
