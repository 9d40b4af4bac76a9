# Values that act as keys or addresses are build settings, never literals in the code.
# They are written into a generated header (pennora/build_settings.h) that core reads.

set(PENNORA_DEFAULT_API_HOST "https://api.pennora.app/" CACHE STRING
    "API host used until the settings store holds another one")

# Texts of the message catalogue that packagers set (the same in every language).
set(PENNORA_STORE_LINK_PHONE "https://pennora.app/download/iphone" CACHE STRING
    "Address of the phone edition's page in its application store")
set(PENNORA_STORE_LINK_DESKTOP "https://pennora.app/download/mac" CACHE STRING
    "Address of the desktop edition's page in its application store")
set(PENNORA_SUPPORT_MESSENGER_MESSAGE "请添加客服微信号 pennora_support，我们会尽快为你处理" CACHE STRING
    "Message shown when no verification code arrives: asks the user to contact the support account")

set(PENNORA_BUILD_SETTINGS_DIR "${CMAKE_BINARY_DIR}/generated/pennora")
configure_file("${CMAKE_SOURCE_DIR}/src/core/build_settings.h.in"
               "${PENNORA_BUILD_SETTINGS_DIR}/build_settings.h" @ONLY)
