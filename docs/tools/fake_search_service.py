#!/usr/bin/env python3
"""A stand-in for the search service on 127.0.0.1, for the user guide's
screenshots only: GBK result pages with made-up numbers, three pages a
keyword, and, when CHECK_AT is given, the check page once, in place of the
CHECK_AT-th search request; its link leads back to the page asked for.

    docs/tools/fake_search_service.py PORT [CHECK_AT]
"""
import http.server
import sys
import urllib.parse

PAGES_PER_KEYWORD = 3
CHECK_AT = int(sys.argv[2]) if len(sys.argv) > 2 else 0
requests = 0


def numbers_for(word, pn):
    seed = sum(word.encode('gbk', 'replace')) * 7 + pn
    return ['1%d%09d' % ((3, 5, 8, 3, 5, 8)[(seed + i) % 6], (seed * 7919 + i * 104729) % 1000000000)
            for i in range(4)]


def result_page(word, pn, target):
    rows = []
    for i, number in enumerate(numbers_for(word, pn)):
        rows.append('<div class="r"><h3><a href="#">%s 批发厂家 第%d条</a></h3>'
                    '<p>%s 公司地址：广州市白云区，联系人：王先生，手机：%s，欢迎来电洽谈。</p></div>'
                    % (word, pn + i + 1, word, number))
    more = ''
    if pn // 10 + 1 < PAGES_PER_KEYWORD:
        query = urllib.parse.urlsplit(target).query.replace('pn=%d' % pn, 'pn=%d' % (pn + 10))
        more = '<a href="/baidu?%s">下一页&gt;</a>' % query
    body = ('<html><head><meta charset="gbk"><title>%s_百度搜索</title>'
            '<style>body{font-size:13px} .r{margin:6px 0} h3{font-size:14px;margin:0;color:#00c}</style>'
            '</head><body><p>百度为您找到相关结果约%d个</p>%s<p>第%d页 %s</p></body></html>'
            % (word, 1000 + pn, ''.join(rows), pn // 10 + 1, more))
    return body.encode('gbk')


def check_page(back):
    body = ('<html><head><meta charset="gbk"><title>百度安全验证</title></head><body>'
            '<h2>百度安全验证</h2><p>请完成下方验证后继续操作</p>'
            '<p><a id="pass" href="%s" style="display:block;width:300px;height:120px;background:#4e6ef2;'
            'color:#fff;font-size:24px;text-align:center;line-height:120px">点击完成验证</a></p>'
            '</body></html>' % back)
    return body.encode('gbk')


class Handler(http.server.BaseHTTPRequestHandler):
    def do_GET(self):
        parts = urllib.parse.urlsplit(self.path)
        query = urllib.parse.parse_qs(parts.query, encoding='gbk')
        if parts.path == '/baidu':
            word = query.get('word', [''])[0]
            pn = int(query.get('pn', ['0'])[0] or 0)
            global requests
            requests += 1
            # One line a search request, for whoever drives the program.
            print(requests, word, pn, flush=True)
            if requests == CHECK_AT:
                page = check_page(self.path)
            else:
                page = result_page(word, pn, self.path)
        else:
            self.send_error(404)
            return
        self.send_response(200)
        self.send_header('Content-Type', 'text/html; charset=gbk')
        self.send_header('Content-Length', str(len(page)))
        self.end_headers()
        self.wfile.write(page)

    def log_message(self, *args):
        pass


if __name__ == '__main__':
    http.server.ThreadingHTTPServer(('127.0.0.1', int(sys.argv[1])), Handler).serve_forever()
