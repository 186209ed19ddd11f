list(APPEND VELTO_BACKEND_QUERY_SOURCES
  local/Schema.h local/Schema.cpp
  local/PublicSchema.cpp
  local/SqlFunctions.cpp
  local/ValueCodec.h
  local/QueryEngine.h
  local/RowSecurity.h)
