#include "BrowserCore/Secrets/SiteKey.h"
#include "BrowserCore/Secrets/VariableNames.h"

#include <gtest/gtest.h>

using namespace vesk;
using Names = std::vector<std::string>;

TEST(SiteKey, OfURLs) {
    EXPECT_EQ(siteKeyOfURL("https://Shop.Example.COM/cart"), "shop.example.com");
    EXPECT_EQ(siteKeyOfURL("https://shop.example:443/"), "shop.example");
    EXPECT_EQ(siteKeyOfURL("http://shop.example/"), "shop.example:80");
    EXPECT_EQ(siteKeyOfURL("http://shop.example:8080/x"), "shop.example:8080");
    EXPECT_EQ(siteKeyOfURL("https://shop.example:8443"), "shop.example:8443");
    EXPECT_EQ(siteKeyOfURL("https://shop.example:80"), "shop.example:80");
    EXPECT_EQ(siteKeyOfURL("HTTP://Shop.Example"), "shop.example:80");
    EXPECT_EQ(siteKeyOfURL("http://127.0.0.1:41234/page"), "127.0.0.1:41234");
    EXPECT_EQ(siteKeyOfURL("https://user:secret@shop.example/"), "shop.example");
    EXPECT_EQ(siteKeyOfURL("about:blank"), std::nullopt);
    EXPECT_EQ(siteKeyOfURL("file:///tmp/page.html"), std::nullopt);
    EXPECT_EQ(siteKeyOfURL("not a url"), std::nullopt);
    EXPECT_EQ(siteKeyOfURL("https://shop.example:99999/"), std::nullopt);
    EXPECT_EQ(siteKeyOfURL(std::string_view("https://a.example\0.b.example", 29)), std::nullopt);
    EXPECT_EQ(siteKeyOfURL("http://[::1]:8080/"), "::1:8080");
}

TEST(SiteKey, OfParts) {
    EXPECT_EQ(siteKey("http", "Host", std::nullopt), "host:80");
    EXPECT_EQ(siteKey(std::nullopt, "Host", std::nullopt), "host");
    EXPECT_EQ(siteKey(std::nullopt, "host", 443), "host");
    EXPECT_EQ(siteKey("wss", "host", 8443), "host:8443");
    EXPECT_EQ(siteKey("https", "", 8443), std::nullopt);
    EXPECT_EQ(siteKey("http", "[::1]", 8080), "::1:8080");
}

TEST(SiteKey, OfTypedText) {
    EXPECT_EQ(siteKeyFromText("Shop.Example"), "shop.example");
    EXPECT_EQ(siteKeyFromText("shop.example:8080"), "shop.example:8080");
    EXPECT_EQ(siteKeyFromText("localhost:3000/login"), "localhost:3000");
    EXPECT_EQ(siteKeyFromText("http://shop.example"), "shop.example:80");
    // Spaces (any Unicode space separator) and tabs are trimmed, line breaks are not.
    EXPECT_EQ(siteKeyFromText(" \t\u00A0shop.example\u3000 "), "shop.example");
    EXPECT_EQ(siteKeyFromText("shop.example\n"), std::nullopt);
    EXPECT_EQ(siteKeyFromText(""), std::nullopt);
    EXPECT_EQ(siteKeyFromText("   "), std::nullopt);
    EXPECT_EQ(siteKeyFromText("shop example"), std::nullopt);
    // A typed international name gives the key of the page the browser opens for it.
    EXPECT_EQ(siteKeyFromText("Exämple.com"), siteKeyOfURL("https://xn--exmple-cua.com/"));
}

TEST(VariableNames, FindsReferencesInOrderWithRepeats) {
    EXPECT_EQ(variableNames("${USER} at ${SITE.password} and ${USER}"), (Names{"USER", "SITE.password", "USER"}));
    EXPECT_EQ(variableNames("$${_a1}x${B}"), (Names{"_a1", "B"}));
    EXPECT_EQ(variableNames("café ${NAME} ☕"), (Names{"NAME"}));
    EXPECT_EQ(variableNames("plain text"), Names{});
    EXPECT_EQ(variableNames("${1A} ${A.b.c} ${ A } ${A. b} $A ${} ${A.} ${.b}"), Names{});
}
