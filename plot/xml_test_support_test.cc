/*
 * Runs parse_xml on one document that uses most of the accepted syntax, then on a list of short
 * malformed ones that must each be refused.
 */
#include "plot/xml_test_support.h"

#include "gtest/gtest.h"

namespace {

TEST(PlotXmlReader, ReadsElementsAttributesAndReferences) {
  const std::string doc =
      "<?xml version=\"1.0\"?>\n<!DOCTYPE svg PUBLIC \"-//W3C//DTD SVG 1.1//EN\"\n"
      " \"x.dtd\">\n<!-- c --><svg a='1' b=\"&lt;&amp;\">\n <text x=\"0\">t &#x3D; "
      "&#x25CF;<tspan>&#65;</tspan></text><g/></svg>\n";
  plot_testing::XmlElement root;
  std::string error;
  ASSERT_TRUE(plot_testing::parse_xml(doc, root, error)) << error;
  EXPECT_EQ(root.name, "svg");
  ASSERT_NE(root.attribute("b"), nullptr);
  EXPECT_EQ(*root.attribute("b"), "<&");
  ASSERT_EQ(root.children.size(), 2u);
  // The reference inside the tspan lands in the child's text, so the final "A" shows that
  // all_text() descends.
  EXPECT_EQ(plot_testing::all_text(root.children[0]),
            "t = \u25CF"
            "A");
}

TEST(PlotXmlReader, RejectsMalformedDocuments) {
  // Each document breaks one rule, among them crossed tags, a missing blank between attributes and
  // an empty input.
  for (const char* doc : {"<a><b></a></b>", "<a>", "<a x='1' x='2'/>", "<a x=1/>", "<a>&nbsp;</a>",
                          "<a/><b/>", "text<a/>", "<a x='<'/>", "", "<a x='1'y='2'/>"}) {
    plot_testing::XmlElement root;
    std::string error;
    EXPECT_FALSE(plot_testing::parse_xml(doc, root, error)) << doc;
  }
}

}  // namespace
