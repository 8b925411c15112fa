// Reading the report page back as the browser serialised it (--dump-dom): the charts by their data-chart
// name, the lines in them with their points and dots, the timeline's lanes and the event table's rows.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace replay_test {

inline size_t CountOf(const std::string& text, const std::string& needle) {
    size_t n = 0;
    for (size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + needle.size())) ++n;
    return n;
}

inline uint32_t BigEndian32(const std::string& s, size_t at) {
    if (s.size() < at + 4) return 0;
    uint32_t v = 0;
    for (size_t i = 0; i < 4; ++i) v = v << 8 | static_cast<unsigned char>(s[at + i]);
    return v;
}

// Text content with the entities the serialiser writes turned back into characters.
inline std::string Unescaped(const std::string& s) {
    static const std::pair<const char*, const char*> kEntities[] = {
        {"&amp;", "&"}, {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&#39;", "'"}, {"&nbsp;", "\xC2\xA0"}, {"&ndash;", "\xE2\x80\x93"}};
    std::string out;
    for (size_t i = 0; i < s.size();) {
        bool replaced = false;
        for (const auto& e : kEntities) {
            const std::string entity = e.first;
            if (s.compare(i, entity.size(), entity) == 0) {
                out += e.second;
                i += entity.size();
                replaced = true;
                break;
            }
        }
        if (!replaced) out += s[i++];
    }
    return out;
}

// The text between the first `open` at or after from and the next `close`; "" when there is none.
inline std::string Between(const std::string& s, const std::string& open, const std::string& close, size_t from = 0) {
    const size_t a = s.find(open, from);
    if (a == std::string::npos) return std::string();
    const size_t b = s.find(close, a + open.size());
    return b == std::string::npos ? std::string() : s.substr(a + open.size(), b - a - open.size());
}

// The <svg> element whose data-chart is id, whole; "" when the page has none.
inline std::string ChartSvg(const std::string& dom, const std::string& id) {
    const size_t at = dom.find("data-chart=\"" + id + "\"");
    if (at == std::string::npos) return std::string();
    const size_t start = dom.rfind("<svg", at);
    const size_t end = dom.find("</svg>", at);
    return start == std::string::npos || end == std::string::npos ? std::string() : dom.substr(start, end + 6 - start);
}

struct DrawnLine {
    size_t points = 0;  // of its polyline
    size_t dots = 0;    // circles, one per point of a short line
};

// The lines of a chart by their data-series name.
inline std::map<std::string, DrawnLine> SeriesOf(const std::string& svg) {
    std::map<std::string, DrawnLine> lines;
    const std::string open = "<g class=\"series\" data-series=\"";
    for (size_t at = svg.find(open); at != std::string::npos; at = svg.find(open, at + 1)) {
        const size_t nameEnd = svg.find('"', at + open.size());
        const std::string name = Unescaped(svg.substr(at + open.size(), nameEnd - at - open.size()));
        const std::string group = Between(svg, "\">", "</g>", nameEnd);
        DrawnLine& line = lines[name];
        const std::string points = Between(group, "points=\"", "\"");
        for (size_t i = 0; i < points.size(); ++i)
            if (points[i] != ' ' && (i == 0 || points[i - 1] == ' ')) ++line.points;
        line.dots = CountOf(group, "<circle class=\"point\"");
    }
    return lines;
}

// The timeline's lanes by KPI, each with the number of events its markers stand for.
inline std::map<std::string, size_t> EventLanes(const std::string& svg) {
    std::map<std::string, size_t> lanes;
    const std::string open = "<g class=\"lane\" data-kpi=\"";
    for (size_t at = svg.find(open); at != std::string::npos; at = svg.find(open, at + 1)) {
        const size_t nameEnd = svg.find('"', at + open.size());
        const std::string group = Between(svg, "\">", "</g>", nameEnd);
        size_t& n = lanes[svg.substr(at + open.size(), nameEnd - at - open.size())];
        const std::string count = "data-n=\"";
        for (size_t c = group.find(count); c != std::string::npos; c = group.find(count, c + 1))
            n += std::stoul(group.substr(c + count.size()));
    }
    return lanes;
}

struct EventRow {
    std::string kpi, time, value;
};

inline std::vector<EventRow> EventRows(const std::string& dom) {
    std::vector<EventRow> rows;
    const std::string open = "<tr id=\"ev-";
    for (size_t at = dom.find(open); at != std::string::npos; at = dom.find(open, at + 1)) {
        const std::string row = Between(dom, "", "</tr>", at);
        EventRow r;
        r.kpi = Between(row, "data-kpi=\"", "\"");
        r.time = Between(row, "<td class=\"time\">", "</td>");
        r.value = Unescaped(Between(row, "<td class=\"value\">", "</td>"));
        rows.push_back(r);
    }
    return rows;
}

// The text of an element's content, tags left out and entities resolved.
inline std::string TextOf(const std::string& markup) {
    std::string text;
    bool inTag = false;
    for (char c : markup) {
        if (c == '<') inTag = true;
        else if (c == '>') inTag = false;
        else if (!inTag) text += c;
    }
    return Unescaped(text);
}

// The body rows of the first table of class NAME, each as the text of its cells.
inline std::vector<std::vector<std::string>> TableRows(const std::string& page, const std::string& name) {
    std::vector<std::vector<std::string>> rows;
    std::string body;
    for (size_t at = page.find("<table"); at != std::string::npos && body.empty(); at = page.find("<table", at + 1)) {
        const std::string tag = page.substr(at, page.find('>', at) - at);
        if (tag.find("class=\"" + name + "\"") != std::string::npos) body = Between(page, ">", "</table>", at);
    }
    const std::string tbody = Between(body, "<tbody>", "</tbody>");
    for (size_t at = tbody.find("<tr"); at != std::string::npos; at = tbody.find("<tr", at + 1)) {
        const std::string row = Between(tbody, ">", "</tr>", at);
        std::vector<std::string> cells;
        for (size_t c = row.find("<td"); c != std::string::npos; c = row.find("<td", c + 1))
            cells.push_back(TextOf(Between(row, ">", "</td>", c)));
        rows.push_back(cells);
    }
    return rows;
}

}  // namespace replay_test
