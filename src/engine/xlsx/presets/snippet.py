import sys, xml.etree.ElementTree as E
s = E.parse(sys.argv[1]).getroot().find('TableStyleMedium9')
dxfs = s.find('dxfs'); e = {x.get('type'): dxfs[int(x.get('dxfId')) - 1] for x in s.iter('tableStyleElement')}
def color(c): return 'theme %s tint %.4f' % (c.get('theme'), float(c.get('tint', '0')))
def fill(d): return color(d.find('fill/patternFill/fgColor'))
font = lambda d: color(d.find('font/color'))
print('fill ' + fill(e['headerRow']) + (' bold' if e['headerRow'].find('font/b') is not None else '') +
      ' font ' + font(e['headerRow']))
print('fill ' + fill(e['firstRowStripe']) + ' font ' + font(e['wholeTable']))
print('fill ' + fill(e['wholeTable']) + ' font ' + font(e['wholeTable']))
