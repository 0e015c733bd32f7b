#!/usr/bin/python3
"""Writes small .xlsx packages with pivot caches, pivot tables, slicers and
timelines, put together part by part with zipfile:

  pivot_caches.xlsx  sheet Data with the table Sales (A1:C5) and sheet
                     Report; caches 3 (used by no pivot table, read with
                     invalid="0" refreshOnLoad="0"), 5 (sourced from the
                     name Sales) and 6 (a cacheSource without content); the
                     pivot table "OnFive" on cache 5 at Report!B4:C8 and
                     "OnSix" on cache 6 at Report!E4:F8.
  slicers.xlsx       sheet Data with the table Sales, two slicers of the
                     Office 2010 list, one table slicer and a timeline; the
                     workbook's slicer caches (two x14, one x15), a timeline
                     cache and the timelines' pivot cache 7.

    make_pivot_packages.py <output folder>
"""

import os
import sys
import zipfile

MAIN = 'http://schemas.openxmlformats.org/spreadsheetml/2006/main'
REL = 'http://schemas.openxmlformats.org/officeDocument/2006/relationships'
PKG = 'http://schemas.openxmlformats.org/package/2006/relationships'
X14 = 'http://schemas.microsoft.com/office/spreadsheetml/2009/9/main'
X15 = 'http://schemas.microsoft.com/office/spreadsheetml/2010/11/main'
MC = 'http://schemas.openxmlformats.org/markup-compatibility/2006'
SHEET_CT = 'application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml'
CACHE_CT = 'application/vnd.openxmlformats-officedocument.spreadsheetml.pivotCacheDefinition+xml'
TABLE_CT = 'application/vnd.openxmlformats-officedocument.spreadsheetml.pivotTable+xml'
DECL = '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n'


def rels(items):
    body = ''.join('<Relationship Id="%s" Type="%s" Target="%s"/>' % item for item in items)
    return DECL + '<Relationships xmlns="%s">%s</Relationships>' % (PKG, body)


def content_types(overrides):
    body = ''.join('<Override PartName="%s" ContentType="%s"/>' % item for item in overrides)
    return (DECL + '<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">'
            '<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>'
            '<Default Extension="xml" ContentType="application/xml"/>'
            '<Override PartName="/xl/workbook.xml" '
            'ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml"/>'
            '%s</Types>' % body)


def cell_rows(rows):
    out = []
    for r, values in enumerate(rows, start=1):
        cells = []
        for c, value in enumerate(values):
            ref = '%s%d' % ('ABCDEFG'[c], r)
            if isinstance(value, str):
                cells.append('<c r="%s" t="inlineStr"><is><t>%s</t></is></c>' % (ref, value))
            else:
                cells.append('<c r="%s"><v>%s</v></c>' % (ref, value))
        out.append('<row r="%d">%s</row>' % (r, ''.join(cells)))
    return ''.join(out)


SALES_ROWS = [('Region', 'Product', 'Amount'), ('North', 'Apples', 10), ('South', 'Pears', 20),
              ('East', 'Plums', 30), ('West', 'Apples', 40)]


def sheet(data, tail=''):
    return (DECL + '<worksheet xmlns="%s" xmlns:r="%s"><sheetData>%s</sheetData>%s</worksheet>'
            % (MAIN, REL, data, tail))


def table_part():
    return (DECL + '<table xmlns="%s" id="1" name="Sales" displayName="Sales" ref="A1:C5">'
            '<autoFilter ref="A1:C5"/><tableColumns count="3"><tableColumn id="1" name="Region"/>'
            '<tableColumn id="2" name="Product"/><tableColumn id="3" name="Amount"/></tableColumns>'
            '<tableStyleInfo name="TableStyleMedium2" showFirstColumn="0" showLastColumn="0" '
            'showRowStripes="1" showColumnStripes="0"/></table>' % MAIN)


def cache_definition(source, extra=''):
    return (DECL + '<pivotCacheDefinition xmlns="%s" xmlns:r="%s" xmlns:mc="%s" mc:Ignorable="xr" '
            'xmlns:xr="http://schemas.microsoft.com/office/spreadsheetml/2014/revision" r:id="rId1" '
            'invalid="0" refreshOnLoad="0" refreshedBy="Fixture" recordCount="4" upgradeOnRefresh="0" '
            'createdVersion="6">%s<cacheFields count="3"><cacheField name="Region" numFmtId="0"><sharedItems/>'
            '</cacheField><cacheField name="Product" numFmtId="0"><sharedItems/></cacheField>'
            '<cacheField name="Amount" numFmtId="0"><sharedItems containsSemiMixedTypes="0" containsString="0" '
            'containsNumber="1" containsInteger="1" minValue="10" maxValue="40"/></cacheField></cacheFields>'
            '%s</pivotCacheDefinition>' % (MAIN, REL, MC, source, extra))


def pivot_table(name, cache_id, ref):
    return (DECL + '<pivotTableDefinition xmlns="%s" name="%s" cacheId="%d" dataCaption="Values" '
            'updatedVersion="6" createdVersion="6" indent="0" outline="1" outlineData="1">'
            '<location ref="%s" firstHeaderRow="1" firstDataRow="1" firstDataCol="1"/>'
            '<pivotFields count="3"><pivotField axis="axisRow" showAll="0"><items count="1"><item t="default"/>'
            '</items></pivotField><pivotField showAll="0"/><pivotField dataField="1" showAll="0"/></pivotFields>'
            '<rowFields count="1"><field x="0"/></rowFields><dataFields count="1">'
            '<dataField name="Sum of Amount" fld="2" baseField="0" baseItem="0"/></dataFields>'
            '<pivotTableStyleInfo name="PivotStyleLight16" showRowHeaders="1" showColHeaders="1" '
            'showRowStripes="0" showColStripes="0" showLastColumn="1"/></pivotTableDefinition>'
            % (MAIN, name, cache_id, ref))


def write(path, parts):
    with zipfile.ZipFile(path, 'w', zipfile.ZIP_DEFLATED) as z:
        for name, text in parts:
            z.writestr(name, text)


def pivot_caches(folder):
    workbook = (DECL + '<workbook xmlns="%s" xmlns:r="%s"><bookViews><workbookView/></bookViews><sheets>'
                '<sheet name="Data" sheetId="1" r:id="rId1"/><sheet name="Report" sheetId="2" r:id="rId2"/>'
                '</sheets><pivotCaches><pivotCache cacheId="3" r:id="rId3"/><pivotCache cacheId="5" r:id="rId4"/>'
                '<pivotCache cacheId="6" r:id="rId5"/></pivotCaches></workbook>' % (MAIN, REL))
    records = DECL + '<pivotCacheRecords xmlns="%s" count="0"/>' % MAIN
    parts = [
        ('[Content_Types].xml', content_types([
            ('/xl/worksheets/sheet1.xml', SHEET_CT), ('/xl/worksheets/sheet2.xml', SHEET_CT),
            ('/xl/tables/table1.xml', 'application/vnd.openxmlformats-officedocument.spreadsheetml.table+xml'),
            ('/xl/pivotCache/pivotCacheDefinition1.xml', CACHE_CT),
            ('/xl/pivotCache/pivotCacheDefinition2.xml', CACHE_CT),
            ('/xl/pivotCache/pivotCacheDefinition3.xml', CACHE_CT),
            ('/xl/pivotCache/pivotCacheRecords1.xml',
             'application/vnd.openxmlformats-officedocument.spreadsheetml.pivotCacheRecords+xml'),
            ('/xl/pivotTables/pivotTable1.xml', TABLE_CT), ('/xl/pivotTables/pivotTable2.xml', TABLE_CT)])),
        ('_rels/.rels', rels([('rId1', REL + '/officeDocument', 'xl/workbook.xml')])),
        ('xl/workbook.xml', workbook),
        ('xl/_rels/workbook.xml.rels', rels([
            ('rId1', REL + '/worksheet', 'worksheets/sheet1.xml'),
            ('rId2', REL + '/worksheet', 'worksheets/sheet2.xml'),
            ('rId3', REL + '/pivotCacheDefinition', 'pivotCache/pivotCacheDefinition1.xml'),
            ('rId4', REL + '/pivotCacheDefinition', 'pivotCache/pivotCacheDefinition2.xml'),
            ('rId5', REL + '/pivotCacheDefinition', 'pivotCache/pivotCacheDefinition3.xml')])),
        ('xl/worksheets/sheet1.xml', sheet(cell_rows(SALES_ROWS), '<tableParts count="1"><tablePart r:id="rId1"/>'
                                                                  '</tableParts>')),
        ('xl/worksheets/_rels/sheet1.xml.rels', rels([('rId1', REL + '/table', '../tables/table1.xml')])),
        ('xl/tables/table1.xml', table_part()),
        ('xl/worksheets/sheet2.xml', sheet(cell_rows([('Report',)]))),
        ('xl/worksheets/_rels/sheet2.xml.rels', rels([
            ('rId1', REL + '/pivotTable', '../pivotTables/pivotTable1.xml'),
            ('rId2', REL + '/pivotTable', '../pivotTables/pivotTable2.xml')])),
        ('xl/pivotCache/pivotCacheDefinition1.xml',
         cache_definition('<cacheSource type="worksheet"><worksheetSource ref="A1:C5" sheet="Data"/></cacheSource>')),
        ('xl/pivotCache/_rels/pivotCacheDefinition1.xml.rels',
         rels([('rId1', REL + '/pivotCacheRecords', 'pivotCacheRecords1.xml')])),
        ('xl/pivotCache/pivotCacheRecords1.xml', records),
        ('xl/pivotCache/pivotCacheDefinition2.xml',
         cache_definition('<cacheSource type="worksheet"><worksheetSource name="Sales"/></cacheSource>')),
        ('xl/pivotCache/pivotCacheDefinition3.xml', cache_definition('<cacheSource type="scenario"/>')),
        ('xl/pivotTables/pivotTable1.xml', pivot_table('OnFive', 5, 'B4:C8')),
        ('xl/pivotTables/_rels/pivotTable1.xml.rels',
         rels([('rId1', REL + '/pivotCacheDefinition', '../pivotCache/pivotCacheDefinition2.xml')])),
        ('xl/pivotTables/pivotTable2.xml', pivot_table('OnSix', 6, 'E4:F8')),
        ('xl/pivotTables/_rels/pivotTable2.xml.rels',
         rels([('rId1', REL + '/pivotCacheDefinition', '../pivotCache/pivotCacheDefinition3.xml')])),
    ]
    write(os.path.join(folder, 'pivot_caches.xlsx'), parts)


def slicers(folder):
    ms = 'http://schemas.microsoft.com/office/2007/relationships'
    ms11 = 'http://schemas.microsoft.com/office/2011/relationships'
    workbook = (
        DECL + '<workbook xmlns="%s" xmlns:r="%s"><bookViews><workbookView/></bookViews><sheets>'
        '<sheet name="Data" sheetId="1" r:id="rId1"/></sheets><extLst>'
        '<ext uri="{BBE1A952-AA13-448e-AADC-164F8A28A991}" xmlns:x14="%s"><x14:slicerCaches>'
        '<x14:slicerCache r:id="rId2"/><x14:slicerCache r:id="rId3"/></x14:slicerCaches></ext>'
        '<ext uri="{A2CB5862-8E78-49c6-8D9D-AF26E26ADB89}" xmlns:x15="%s"><x15:timelineCachePivotCaches>'
        '<pivotCache cacheId="7" r:id="rId4"/></x15:timelineCachePivotCaches></ext>'
        '<ext uri="{D0CA8CA8-9F24-4464-BF8E-62219DCF47F9}" xmlns:x15="%s"><x15:timelineCacheRefs>'
        '<x15:timelineCacheRef r:id="rId5"/></x15:timelineCacheRefs></ext>'
        '<ext uri="{46BE6895-7355-4a93-B00E-2C351335B9C9}" xmlns:x15="%s"><x15:slicerCaches xmlns:x14="%s">'
        '<x14:slicerCache r:id="rId6"/></x15:slicerCaches></ext>'
        '</extLst></workbook>' % (MAIN, REL, X14, X15, X15, X15, X14))
    slicer_cache = (DECL + '<slicerCacheDefinition xmlns="%s" name="Slicer_%s" sourceName="%s">'
                    '<pivotTables><pivotTable tabId="1" name="Hidden"/></pivotTables><data>'
                    '<tabular pivotCacheId="7"><items count="0"/></tabular></data></slicerCacheDefinition>')
    table_slicer_cache = (DECL + '<slicerCacheDefinition xmlns="%s" xmlns:x15="%s" name="Slicer_Amount" '
                          'sourceName="Amount"><extLst><x:ext xmlns:x="%s" '
                          'uri="{2F2917AC-EB37-4324-AD4E-5DD8C200BD13}"><x15:tableSlicerCache tableId="1" '
                          'column="3"/></x:ext></extLst></slicerCacheDefinition>' % (X14, X15, MAIN))
    slicer = (DECL + '<slicers xmlns="%s" xmlns:mc="%s" mc:Ignorable="x xr10" '
              'xmlns:x="%s" xmlns:xr10="http://schemas.microsoft.com/office/spreadsheetml/2016/revision10">'
              '<slicer name="%s" cache="Slicer_%s" caption="%s" rowHeight="241300"/></slicers>')
    timeline = (DECL + '<timelines xmlns="%s"><timeline name="Date" cache="NativeTimeline_Date" caption="Date" '
                'level="2" selectionLevel="2"/></timelines>' % X15)
    timeline_cache = (DECL + '<timelineCacheDefinition xmlns="%s" name="NativeTimeline_Date" sourceName="Date">'
                      '<pivotTables><pivotTable tabId="1" name="Hidden"/></pivotTables><state '
                      'pivotCacheId="7" filterType="unknown"><bounds startDate="2024-01-01T00:00:00" '
                      'endDate="2025-01-01T00:00:00"/></state></timelineCacheDefinition>' % X15)
    sheet_ext = (
        '<extLst><ext uri="{A8765BA9-456A-4dab-B4F3-ACF838C121DE}" xmlns:x14="%s"><x14:slicerList>'
        '<x14:slicer r:id="rId2"/><x14:slicer r:id="rId3"/></x14:slicerList></ext>'
        '<ext uri="{3A4CF648-6AED-40f4-86FF-DC5316D8AED3}" xmlns:x15="%s"><x14:slicerList xmlns:x14="%s">'
        '<x14:slicer r:id="rId4"/></x14:slicerList></ext>'
        '<ext uri="{7E03D99C-DC04-49d9-9315-930204A7B6E9}" xmlns:x15="%s"><x15:timelineRefs>'
        '<x15:timelineRef r:id="rId5"/></x15:timelineRefs></ext></extLst>' % (X14, X15, X14, X15))
    ct = [('/xl/worksheets/sheet1.xml', SHEET_CT),
          ('/xl/tables/table1.xml', 'application/vnd.openxmlformats-officedocument.spreadsheetml.table+xml'),
          ('/xl/pivotCache/pivotCacheDefinition1.xml', CACHE_CT),
          ('/xl/timelineCaches/timelineCache1.xml', 'application/vnd.ms-excel.timelineCache+xml'),
          ('/xl/timelines/timeline1.xml', 'application/vnd.ms-excel.timeline+xml')]
    ct += [('/xl/slicerCaches/slicerCache%d.xml' % n, 'application/vnd.ms-excel.slicerCache+xml') for n in (1, 2, 3)]
    ct += [('/xl/slicers/slicer%d.xml' % n, 'application/vnd.ms-excel.slicer+xml') for n in (1, 2, 3)]
    parts = [
        ('[Content_Types].xml', content_types(ct)),
        ('_rels/.rels', rels([('rId1', REL + '/officeDocument', 'xl/workbook.xml')])),
        ('xl/workbook.xml', workbook),
        ('xl/_rels/workbook.xml.rels', rels([
            ('rId1', REL + '/worksheet', 'worksheets/sheet1.xml'),
            ('rId2', ms + '/slicerCache', 'slicerCaches/slicerCache1.xml'),
            ('rId3', ms + '/slicerCache', 'slicerCaches/slicerCache2.xml'),
            ('rId4', REL + '/pivotCacheDefinition', 'pivotCache/pivotCacheDefinition1.xml'),
            ('rId5', ms11 + '/timelineCache', 'timelineCaches/timelineCache1.xml'),
            ('rId6', ms + '/slicerCache', 'slicerCaches/slicerCache3.xml')])),
        ('xl/worksheets/sheet1.xml', sheet(cell_rows(SALES_ROWS), '<tableParts count="1"><tablePart r:id="rId1"/>'
                                                                  '</tableParts>' + sheet_ext)),
        ('xl/worksheets/_rels/sheet1.xml.rels', rels([
            ('rId1', REL + '/table', '../tables/table1.xml'),
            ('rId2', ms + '/slicer', '../slicers/slicer1.xml'),
            ('rId3', ms + '/slicer', '../slicers/slicer2.xml'),
            ('rId4', ms + '/slicer', '../slicers/slicer3.xml'),
            ('rId5', ms11 + '/timeline', '../timelines/timeline1.xml')])),
        ('xl/tables/table1.xml', table_part()),
        ('xl/pivotCache/pivotCacheDefinition1.xml',
         cache_definition('<cacheSource type="worksheet"><worksheetSource ref="A1:C5" sheet="Data"/></cacheSource>')),
        ('xl/slicerCaches/slicerCache1.xml', slicer_cache % (X14, 'Region', 'Region')),
        ('xl/slicerCaches/slicerCache2.xml', slicer_cache % (X14, 'Product', 'Product')),
        ('xl/slicerCaches/slicerCache3.xml', table_slicer_cache),
        ('xl/timelineCaches/timelineCache1.xml', timeline_cache),
        ('xl/slicers/slicer1.xml', slicer % (X14, MC, MAIN, 'Region', 'Region', 'Region')),
        ('xl/slicers/slicer2.xml', slicer % (X14, MC, MAIN, 'Product', 'Product', 'Product')),
        ('xl/slicers/slicer3.xml', slicer % (X14, MC, MAIN, 'Amount', 'Amount', 'Amount')),
        ('xl/timelines/timeline1.xml', timeline),
    ]
    write(os.path.join(folder, 'slicers.xlsx'), parts)


def main():
    folder = sys.argv[1]
    pivot_caches(folder)
    slicers(folder)


if __name__ == '__main__':
    main()
