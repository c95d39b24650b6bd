"""A stand-in JD for the installed price service under Wine: serves a real JD item page (saved
in tests/service/collect/pages, see SOURCES.md there) in GBK as JD sent it, and a real answer
of JD's price API, under the paths the shipped rules ask for once their hosts are pointed here
(http://HOST:PORT/item.jd.com/<sku>.html, /p.3.cn/prices/mgets?skuIds=J_<sku>). Every request
line goes to the log file, so the case sees the service collect. Once PRICE_FILE exists, the
price answer carries the price written in it instead (a price cut from the next collection on).

    python3 stand_in_shop.py HOST PORT LOG_FILE [PRICE_FILE]
"""
import json
import os
import re
import sys

from logged_server import serve

host, port, log_file = sys.argv[1], int(sys.argv[2]), sys.argv[3]
price_file = sys.argv[4] if len(sys.argv) > 4 else None
pages = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "service", "collect",
                     "pages")
# Saved in UTF-8 by whoever kept it; JD sent it in GBK, as its <meta> says.
item_page = open(os.path.join(pages, "jd-2018-3888216.html"), encoding="utf-8").read().encode("gb18030")
price_answer = open(os.path.join(pages, "jd-price-2019-1419126.json"), "rb").read()


def current_price_answer():
    if not price_file or not os.path.exists(price_file):
        return price_answer
    answer = json.loads(price_answer)
    answer[0]["p"] = open(price_file, encoding="utf-8").read().strip()
    return json.dumps(answer, separators=(",", ":")).encode()


def answer(path):
    if re.fullmatch(r"/item\.jd\.com/\d{1,20}\.html", path.split("?")[0]):
        return item_page, "text/html; charset=gbk"
    if re.fullmatch(r"/p\.3\.cn/prices/mgets\?skuIds=J_\d{1,20}", path):
        return current_price_answer(), "application/json;charset=utf-8"
    return None


serve(host, port, log_file, answer)
