-- wrk script: each request asks for one of the seeded JD items at random; PRIXOLO_ITEMS items
-- (10^4 unless set), with the stamp PRIXOLO_STAMP (unless set, an asker at +8 h now).
-- Each wrk thread runs the script in a Lua state of its own: seeded alike, the threads would ask
-- for the same items in the same order, and every other lookup would find the record that the
-- other thread's lookup had just read.
local items = tonumber(os.getenv("PRIXOLO_ITEMS") or "10000")
local stamp = os.getenv("PRIXOLO_STAMP") or ((os.time() + 8 * 3600) .. "839")
local threads = 0

function setup(thread)
    threads = threads + 1
    thread:set("thread_number", threads)
end

function init(args)
    math.randomseed(os.time() * 1000 + thread_number)
end

request = function()
    local id = 100000000000 + math.random(0, items - 1)
    return wrk.format("GET", "/ext/productLinkSearch?group=items,prices&link=http://item.jd.com/"
        .. id .. ".html&_=" .. stamp)
end
