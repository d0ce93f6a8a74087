// PostgresDatabaseTest.cpp - telling a PostgreSQL URI from a file name, and
// keeping a URI's password out of messages.
#include <gtest/gtest.h>

#include "tools/tessel/PostgresDatabase.h"

namespace {

TEST(PostgresDatabaseTest, OnlyPostgresSchemesAreUris) {
  EXPECT_TRUE(PostgresDatabase::IsUri("postgresql://me@localhost/sales"));
  EXPECT_TRUE(PostgresDatabase::IsUri("postgres://localhost:5433/sales"));
  EXPECT_TRUE(PostgresDatabase::IsUri("postgresql:///sales?host=/tmp"));
  EXPECT_FALSE(PostgresDatabase::IsUri("shop.sqlite"));
  EXPECT_FALSE(PostgresDatabase::IsUri("./postgresql://x"));
  EXPECT_FALSE(PostgresDatabase::IsUri("POSTGRESQL:/x"));
  EXPECT_FALSE(PostgresDatabase::IsUri(""));
}

TEST(PostgresDatabaseTest, ShownUriHidesThePassword) {
  const std::pair<const char*, const char*> cases[] = {
      {"postgresql://me:secret@localhost/sales", "postgresql://me:***@localhost/sales"},
      {"postgres://me:p%40ss@db:5432/sales?sslmode=require", "postgres://me:***@db:5432/sales?sslmode=require"},
      {"postgresql://me@localhost:5432/sales", "postgresql://me@localhost:5432/sales"},
      {"postgresql://localhost:5432/sales", "postgresql://localhost:5432/sales"},
      // An '@' after the host belongs to the path or the parameters.
      {"postgresql://localhost:5432/sales?user=a@b", "postgresql://localhost:5432/sales?user=a@b"},
      {"postgresql://me@%2Ftmp%2Fpg/sales", "postgresql://me@%2Ftmp%2Fpg/sales"},
  };
  for (const auto& [uri, shown] : cases) EXPECT_EQ(PostgresDatabase::Shown(uri), shown) << uri;
}

TEST(PostgresDatabaseTest, UnreachableServerIsAnErrorWithLibpqsMessage) {
  PostgresDatabase db;
  std::string error;
  EXPECT_FALSE(db.Connect("postgresql://me@%2Fnonexistent%2Ffolder/sales", error));
  EXPECT_NE(error.find("/nonexistent/folder"), std::string::npos) << error;
  EXPECT_EQ(db.Handle(), nullptr);
  EXPECT_FALSE(db.ExecuteScript("SELECT 1", error));
  EXPECT_EQ(error, "no database is open");
}

}  // namespace
