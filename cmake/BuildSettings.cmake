# Values that act as keys or addresses are build settings, never literals in the code.
# They are written into a generated header (pennora/build_settings.h) that core reads.

# The local server (server/, pennora-local-server) listens on this port of 127.0.0.1 unless told
# otherwise.
set(PENNORA_LOCAL_SERVER_PORT "18725" CACHE STRING "Default port of pennora-local-server on 127.0.0.1")

# A local build talks to the local server on this machine; a release build to the public server.
option(PENNORA_LOCAL_BUILD "Point the program at pennora-local-server on 127.0.0.1 by default" ON)
set(PENNORA_PUBLIC_API_HOST "https://api.pennora.app/" CACHE STRING "API host of a release build")
set(PENNORA_PUBLIC_API_HOST_FILE_URL "https://static.pennora.app/config/apihost.txt" CACHE STRING
    "Public plain-text file that names the current API host of a release build")
if(PENNORA_LOCAL_BUILD)
    set(PENNORA_DEFAULT_API_HOST "http://127.0.0.1:${PENNORA_LOCAL_SERVER_PORT}/")
    set(PENNORA_API_HOST_FILE_URL "http://127.0.0.1:${PENNORA_LOCAL_SERVER_PORT}/apihost.txt")
else()
    set(PENNORA_DEFAULT_API_HOST "${PENNORA_PUBLIC_API_HOST}")
    set(PENNORA_API_HOST_FILE_URL "${PENNORA_PUBLIC_API_HOST_FILE_URL}")
endif()

# Texts of the message catalogue that packagers set (the same in every language).
set(PENNORA_STORE_LINK_PHONE "https://pennora.app/download/iphone" CACHE STRING
    "Address of the phone edition's page in its application store")
set(PENNORA_STORE_LINK_DESKTOP "https://pennora.app/download/mac" CACHE STRING
    "Address of the desktop edition's page in its application store")
set(PENNORA_SUPPORT_MESSENGER_MESSAGE "请添加客服微信号 pennora_support，我们会尽快为你处理" CACHE STRING
    "Message shown when no verification code arrives: asks the user to contact the support account")

# Help pages and images the server may replace through its device configuration.
set(PENNORA_DOCS_HOST "https://docs.pennora.app/" CACHE STRING
    "Host of the documentation pages (the bill flag help page lies under it)")
set(PENNORA_SHAREBOOK_GUIDE_URL "https://www.pennora.app/help/sharebook.html" CACHE STRING
    "Help page on sharing a book")
set(PENNORA_REPEATTASK_GUIDE_URL "https://www.pennora.app/help/repeattask.html" CACHE STRING
    "Help page on repeat tasks")
set(PENNORA_INSTALLMENT_GUIDE_URL "https://www.pennora.app/help/installment.html" CACHE STRING
    "Help page on installments")
set(PENNORA_BOOK_GUIDE_URL "https://www.pennora.app/help/multibook.html" CACHE STRING
    "Help page on using several books")
set(PENNORA_MULTICURRENCY_GUIDE_URL "https://www.pennora.app/help/multicurrency.html" CACHE STRING
    "Help page on keeping accounts and bills in several currencies")
set(PENNORA_IMAGE_POLICY_URL "https://www.pennora.app/help/image_policy.html" CACHE STRING
    "Page on the content rules of uploaded images")
set(PENNORA_PUBLIC_COVER_IMAGE_HOST "https://img.pennora.app/" CACHE STRING
    "Base address of uploaded book-cover images of a release build")
# The object store's upload address: it takes a multipart form of "key", "token" and "file". A
# local build uploads to the local server, which keeps the files and serves them itself.
set(PENNORA_PUBLIC_OBJECT_UPLOAD_URL "https://upload.pennora.app/" CACHE STRING
    "Upload address of the object store of a release build")
if(PENNORA_LOCAL_BUILD)
    set(PENNORA_OBJECT_UPLOAD_URL "http://127.0.0.1:${PENNORA_LOCAL_SERVER_PORT}/upload")
else()
    set(PENNORA_OBJECT_UPLOAD_URL "${PENNORA_PUBLIC_OBJECT_UPLOAD_URL}")
endif()
# Bill images are shown from the object store; a local build shows them from the local server.
set(PENNORA_PUBLIC_BILL_IMAGE_HOST "https://bimg.pennora.app/" CACHE STRING
    "Base address of bill images in the object store of a release build")
if(PENNORA_LOCAL_BUILD)
    set(PENNORA_BILL_IMAGE_HOST "http://127.0.0.1:${PENNORA_LOCAL_SERVER_PORT}/objects/")
else()
    set(PENNORA_BILL_IMAGE_HOST "${PENNORA_PUBLIC_BILL_IMAGE_HOST}")
endif()
set(PENNORA_PUBLIC_DEMO_CATEGORY_ICON_BASE "https://img.pennora.app/static/category/" CACHE STRING
    "Folder of the category icons of the sample budgets shown while nobody is signed in, in a release build")
set(PENNORA_PUBLIC_RESOURCE_HOST "https://img.pennora.app/static/res/" CACHE STRING
    "Folder of the program's pictures kept on the web (option icons, sample covers) of a release build")
set(PENNORA_PUBLIC_DEFAULT_HEADER_IMAGE "https://img.pennora.app/static/book_header_default.png" CACHE STRING
    "Header image of the default book and of books without a cover in a release build")

# Help pages the program opens as they are.
set(PENNORA_CARD_GUIDE_URL "https://www.pennora.app/help/cardbackup.html" CACHE STRING
    "Help page on the card notebook (card backup)")

# The hosted feedback service that collects the banks users miss in the bank list.
set(PENNORA_BANK_FEEDBACK_SITE_URL "https://support.pennora.app/feedback/bank" CACHE STRING
    "Page of the feedback service where users report a missing bank")
set(PENNORA_BANK_FEEDBACK_POST_URL "https://support.pennora.app/feedback/bank/post" CACHE STRING
    "Address the missing-bank feedback is posted to")
set(PENNORA_HIDE_ASSET_GUIDE_URL "https://www.pennora.app/help/assets/hide_asset.html" CACHE STRING
    "Help page on hidden accounts")

# Application ids registered with the WeChat login interface.
set(PENNORA_WECHAT_APP_ID_ANDROID "wx7d3c1a9e5b0f2c68" CACHE STRING "WeChat application id of the Android build")
set(PENNORA_WECHAT_APP_ID "wx4e8b2d6f1a9c0e37" CACHE STRING "WeChat application id of every other build")
set(PENNORA_WECHAT_UNIVERSAL_LINK "https://pennora.app/app/wechat/" CACHE STRING
    "Universal link registered with the WeChat login interface")
# The QQ and Weibo login interfaces.
set(PENNORA_QQ_APP_ID "1108270461" CACHE STRING "QQ application id (ten digits)")
set(PENNORA_WEIBO_APP_KEY "39174206" CACHE STRING "Weibo application key (eight digits)")
set(PENNORA_WEIBO_UNIVERSAL_LINK "https://pennora.app/app/weibo/" CACHE STRING
    "Universal link registered with the Weibo login interface")
set(PENNORA_WEIBO_REDIRECT_URL "https://pennora.app/oauth/weibo/callback" CACHE STRING
    "Redirect address of the Weibo authorisation")

# Avatars: the built-in pictures ("<host>avatar/randv1_<n>.png") and their credit line, and
# the host of uploaded pictures ("<host>/<key>!pennorawebp").
set(PENNORA_PUBLIC_AVATAR_HOST "https://img.pennora.app/" CACHE STRING
    "Host of the built-in avatar pictures of a release build")
set(PENNORA_AVATAR_CREDIT_TEXT "头像插画由 Pennora 设计组绘制" CACHE STRING
    "Credit line shown under a built-in avatar picture")
set(PENNORA_PUBLIC_USER_IMAGE_HOST "https://uimg.pennora.app" CACHE STRING
    "Host of pictures users uploaded (avatars) in a release build, without a trailing slash")

# A local build takes every picture from the local server, which draws its own (server/data):
# no picture is asked from the public image hosts, which a local build may not reach.
if(PENNORA_LOCAL_BUILD)
    set(_pennora_local "http://127.0.0.1:${PENNORA_LOCAL_SERVER_PORT}/")
    set(PENNORA_COVER_IMAGE_HOST "${_pennora_local}objects/")
    set(PENNORA_DEMO_CATEGORY_ICON_BASE "${_pennora_local}static/category/")
    set(PENNORA_RESOURCE_HOST "${_pennora_local}static/res/")
    set(PENNORA_DEFAULT_HEADER_IMAGE "${_pennora_local}static/covers/cover_default.svg")
    set(PENNORA_AVATAR_HOST "${_pennora_local}static/")
    set(PENNORA_USER_IMAGE_HOST "${_pennora_local}objects")
else()
    set(PENNORA_COVER_IMAGE_HOST "${PENNORA_PUBLIC_COVER_IMAGE_HOST}")
    set(PENNORA_DEMO_CATEGORY_ICON_BASE "${PENNORA_PUBLIC_DEMO_CATEGORY_ICON_BASE}")
    set(PENNORA_RESOURCE_HOST "${PENNORA_PUBLIC_RESOURCE_HOST}")
    set(PENNORA_DEFAULT_HEADER_IMAGE "${PENNORA_PUBLIC_DEFAULT_HEADER_IMAGE}")
    set(PENNORA_AVATAR_HOST "${PENNORA_PUBLIC_AVATAR_HOST}")
    set(PENNORA_USER_IMAGE_HOST "${PENNORA_PUBLIC_USER_IMAGE_HOST}")
endif()

# Request signing: fixed values shared with the server.
set(PENNORA_REQID_OFFSET "27182818" CACHE STRING "Offset (eight decimal digits) added to the time of a request id")
set(PENNORA_REQID_SALT "pN7rQ2vX9kL4mT8wZ3cB" CACHE STRING "Salt (20 characters) of the request id")
set(PENNORA_TOKEN_SALT "5820731" CACHE STRING "Salt (seven decimal digits) of the request token")
set(PENNORA_TOKEN_INNER_SALT "qhzvemrtkwplsa" CACHE STRING "Salt (14 lower-case letters) of the request token's inner digest")

# The user whose sessions show the frame-rate overlay.
set(PENNORA_DEBUG_USER_ID "u93c0d2b64f1a8" CACHE STRING "Id of the user for whom the debug overlay is shown")

# Package information reported to the server.
if(WIN32)
    set(_pennora_package_id "com.corvexa.pennora.fltwin")
    set(_pennora_package_version "3.0.11")
    set(_pennora_build_number "716")
else()
    set(_pennora_package_id "com.dalvimo.pennora.fltlinux")
    set(_pennora_package_version "${PROJECT_VERSION}")
    set(_pennora_build_number "1")
endif()
set(PENNORA_PACKAGE_ID "${_pennora_package_id}" CACHE STRING "Package id sent to the server")
set(PENNORA_PACKAGE_VERSION "${_pennora_package_version}" CACHE STRING "Version name sent to the server")
set(PENNORA_BUILD_NUMBER "${_pennora_build_number}" CACHE STRING "Version code (build number) sent to the server")

# The hosted feedback service and the maker's home site the feedback page works with.
set(PENNORA_HOME_SITE_URL "https://www.pennora.app/" CACHE STRING "The maker's home site")
set(PENNORA_FEEDBACK_HOME_URL "https://support.pennora.app/products/52817" CACHE STRING
    "The feedback service's page of this product, where the feedback form is posted by default")
set(PENNORA_FEEDBACK_PRODUCT_ID "52817" CACHE STRING "The feedback service's id of this product")
# Store channel ("market") codes the feedback page reports, one per system.
set(PENNORA_MARKET_CODE_IOS "appstore" CACHE STRING "Market code of the iOS build")
set(PENNORA_MARKET_CODE_WINDOWS "windows" CACHE STRING "Market code of the Windows build")
set(PENNORA_MARKET_CODE_MACOS "macos" CACHE STRING "Market code of the macOS build")
set(PENNORA_MARKET_CODE_LINUX "linux" CACHE STRING "Market code of the Linux build")

# The crash-report service: its log address and the app secret it issued per platform. Empty
# by default: without an address no report leaves the device (reports are kept in files).
set(PENNORA_CRASH_REPORT_LOG_URL "" CACHE STRING "Log address of the crash-report service (empty: none)")
set(PENNORA_CRASH_REPORT_SECRET_ANDROID "" CACHE STRING "App secret of the Android build at the crash-report service")
set(PENNORA_CRASH_REPORT_SECRET_IOS "" CACHE STRING "App secret of the iOS build at the crash-report service")
set(PENNORA_CRASH_REPORT_SECRET_WINDOWS "" CACHE STRING "App secret of the Windows build at the crash-report service")
set(PENNORA_CRASH_REPORT_SECRET_MACOS "" CACHE STRING "App secret of the macOS build at the crash-report service")

# The settings page's help rows, the cross-platform page's editions and the upgrade check.
set(PENNORA_USER_GUIDE_URL "https://www.pennora.app/help/guide.html" CACHE STRING "The user guide")
set(PENNORA_PRIVACY_POLICY_URL "https://www.pennora.app/privacy.html" CACHE STRING "The privacy policy")
set(PENNORA_WEIBO_PROFILE_APP_LINK "sinaweibo://userinfo?uid=7310259846" CACHE STRING
    "The developer's profile in the Weibo application")
set(PENNORA_WEIBO_PROFILE_URL "https://weibo.com/u/7310259846" CACHE STRING "The developer's Weibo profile on the web")
set(PENNORA_WINDOWS_CHANGELOG_URL "https://www.pennora.app/download/windows.html" CACHE STRING
    "The change-log page of the Windows edition")
set(PENNORA_ANDROID_PAD_CHANGELOG_URL "https://www.pennora.app/download/androidpad.html" CACHE STRING
    "The change-log page of the Android tablet edition")
set(PENNORA_VERSION_HISTORY_URL "https://www.pennora.app/changelog.html" CACHE STRING
    "The version introduction page of the what-is-new sheet")
set(PENNORA_PUBLIC_UPGRADE_CHECK_BASE_URL "https://static.pennora.app/config/upgrade-" CACHE STRING
    "Base of the version-information files of a release build (the system's name and .txt follow)")
if(PENNORA_LOCAL_BUILD)
    set(PENNORA_UPGRADE_CHECK_BASE_URL "http://127.0.0.1:${PENNORA_LOCAL_SERVER_PORT}/static/upgrade/upgrade-")
else()
    set(PENNORA_UPGRADE_CHECK_BASE_URL "${PENNORA_PUBLIC_UPGRADE_CHECK_BASE_URL}")
endif()

set(PENNORA_BUILD_SETTINGS_DIR "${CMAKE_BINARY_DIR}/generated/pennora")
configure_file("${CMAKE_SOURCE_DIR}/src/core/build_settings.h.in"
               "${PENNORA_BUILD_SETTINGS_DIR}/build_settings.h" @ONLY)
