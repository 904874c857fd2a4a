// A DOT graph as plexa::LinkGraphDot writes it, taken apart line by line, for tests that compare
// graphs node for node and edge for edge.
#pragma once

#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace plexa::test {

struct TDotGraph {
  struct TNode {
    std::string Attributes;             // what stands in its brackets
    std::vector<std::string> Clusters;  // the identifiers of the clusters it is in, outermost first
  };
  std::string Name;
  std::map<std::string, std::string> ClusterLabels;  // cluster identifier -> its label
  std::map<std::string, TNode> Nodes;                // by identifier, as written between quotes
  std::map<std::pair<std::string, std::string>, std::string> Edges;  // -> attributes
  int Depth = 0;  // braces left open: 0 for a whole graph

  explicit TDotGraph(const std::string& Text) {
    static const std::string Q = R"re("((?:[^"\\]|\\.)*)")re";
    static const std::regex Head("digraph " + Q + " \\{");
    static const std::regex Cluster("\\s*subgraph " + Q + " \\{");
    static const std::regex Label("\\s*label=" + Q + ";");
    static const std::regex Node("\\s*" + Q + " \\[(.*)\\];");
    static const std::regex Edge("\\s*" + Q + " -> " + Q + "(?: \\[(.*)\\])?;");
    static const std::regex Close("\\s*\\}");  // a brace in a quoted name closes nothing
    std::istringstream In(Text);
    std::vector<std::string> Open;
    std::smatch M;
    for (std::string Line; std::getline(In, Line);) {
      if (std::regex_match(Line, M, Head)) {
        Name = M[1];
        ++Depth;
      } else if (std::regex_match(Line, M, Cluster)) {
        Open.push_back(M[1]);
        ++Depth;
      } else if (std::regex_match(Line, M, Label)) {
        if (!Open.empty()) ClusterLabels[Open.back()] = M[1];
      } else if (std::regex_match(Line, M, Edge)) {
        Edges[{M[1], M[2]}] = M[3];
      } else if (std::regex_match(Line, M, Node)) {
        Nodes[M[1]] = {M[2], Open};
      } else if (std::regex_match(Line, Close)) {
        if (!Open.empty()) Open.pop_back();
        --Depth;
      }
    }
  }

  // The label of the innermost cluster that holds the node, or the empty text.
  std::string ClusterOf(const std::string& Node) const {
    auto It = Nodes.find(Node);
    if (It == Nodes.end() || It->second.Clusters.empty()) return {};
    auto L = ClusterLabels.find(It->second.Clusters.back());
    return L == ClusterLabels.end() ? std::string("?") : L->second;
  }
};

}  // namespace plexa::test
