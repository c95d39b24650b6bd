-- wrk script: each request asks for one of the seeded JD items at random; PRIXOLO_ITEMS items
-- (10^4 unless set), with the stamp PRIXOLO_STAMP (unless set, an asker at +8 h now).
math.randomseed(os.time())
local items = tonumber(os.getenv("PRIXOLO_ITEMS") or "10000")
local stamp = os.getenv("PRIXOLO_STAMP") or ((os.time() + 8 * 3600) .. "839")
request = function()
    local id = 100000000000 + math.random(0, items - 1)
    return wrk.format("GET", "/ext/productLinkSearch?group=items,prices&link=http://item.jd.com/"
        .. id .. ".html&_=" .. stamp)
end
