-- wrk script: each request asks for one of 10^4 seeded JD items at random.
math.randomseed(os.time())
request = function()
    local id = 100000000000 + math.random(0, 9999)
    return wrk.format("GET", "/ext/productLinkSearch?group=items,prices&link=http://item.jd.com/"
        .. id .. ".html&_=1797357600839")
end
