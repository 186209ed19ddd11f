list(APPEND VELTO_BACKEND_SERVICE_SOURCES
  local/InternalSchema.cpp
  local/LocalBackendClient.h)
