list(APPEND VELTO_BACKEND_QUERY_SOURCES
  local/Schema.h local/Schema.cpp
  local/PublicSchema.cpp
  local/SqlFunctions.cpp
  local/ValueCodec.h local/ValueCodec.cpp
  local/QueryParser.h local/QueryParser.cpp
  local/QueryCompiler.h local/QueryCompiler.cpp
  local/QueryEngine.h local/QueryEngine.cpp
  local/RowSecurity.h local/RowSecurity.cpp)
