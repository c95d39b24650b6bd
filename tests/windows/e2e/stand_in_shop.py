"""A stand-in JD for the installed price service under Wine: serves a real JD item page (saved
in tests/service/collect/pages, see SOURCES.md there) in GBK as JD sent it, and a real answer
of JD's price API, under the paths the shipped rules ask for once their hosts are pointed here
(http://HOST:PORT/item.jd.com/<sku>.html, /p.3.cn/prices/mgets?skuIds=J_<sku>). Every request
line is appended to a log file, so the case sees the service collect.

    python3 stand_in_shop.py HOST PORT LOG_FILE
"""
import http.server
import os
import re
import sys

host, port, log_file = sys.argv[1], int(sys.argv[2]), sys.argv[3]
pages = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "service", "collect",
                     "pages")
# Saved in UTF-8 by whoever kept it; JD sent it in GBK, as its <meta> says.
item_page = open(os.path.join(pages, "jd-2018-3888216.html"), encoding="utf-8").read().encode("gb18030")
price_answer = open(os.path.join(pages, "jd-price-2019-1419126.json"), "rb").read()


class Shop(http.server.BaseHTTPRequestHandler):
    def do_GET(self):
        with open(log_file, "a", encoding="utf-8") as log:
            log.write(self.requestline + "\n")
        if re.fullmatch(r"/item\.jd\.com/\d{1,20}\.html", self.path.split("?")[0]):
            body, kind = item_page, "text/html; charset=gbk"
        elif re.fullmatch(r"/p\.3\.cn/prices/mgets\?skuIds=J_\d{1,20}", self.path):
            body, kind = price_answer, "application/json;charset=utf-8"
        else:
            body, kind = b"", "text/plain"
            self.send_response(404)
        if body:
            self.send_response(200)
        self.send_header("Content-Type", kind)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def log_message(self, *args):
        pass


http.server.ThreadingHTTPServer((host, port), Shop).serve_forever()
