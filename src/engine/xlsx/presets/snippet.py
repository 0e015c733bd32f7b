import sys, xml.etree.ElementTree as E
for s in E.parse(sys.argv[1]).getroot():
    named = [e for e in s.find('tableStyles')[0] if int(e.get('dxfId')) >= 1]
    print(s.tag, len(named), len(s.find('dxfs')))
